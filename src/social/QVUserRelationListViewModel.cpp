/*
 * Loads the relation list page by page: loadData and loadMoreData each ask beginPage first and
 * send a request only when it agrees. sendPage fills the subclass's request with userId,
 * newest-first order, kPageSize and the current page.
 */
#include "social/QVUserRelationListViewModel.h"

#include "social/QVUserRelationListAPI.h"

void QVUserRelationListViewModel::loadData() {
  if (beginPage(PageKind::First)) sendPage(PageKind::First);
}

void QVUserRelationListViewModel::loadMoreData() {
  if (beginPage(PageKind::Next)) sendPage(PageKind::Next);
}

void QVUserRelationListViewModel::sendPage(PageKind kind) {
  auto api = makeRequest();
  api->userId = userId;
  api->orderBy = QStringLiteral("createTime DESC");
  api->limit = kPageSize;
  api->page = page();
  sendPageRequest(api, kind);
}

std::shared_ptr<QVUserRelationListAPI> QVUserFolloweeListViewModel::makeRequest() const {
  return std::make_shared<QVUserFolloweeListAPI>();
}

std::shared_ptr<QVUserRelationListAPI> QVUserFollowerListViewModel::makeRequest() const {
  return std::make_shared<QVUserFollowerListAPI>();
}
