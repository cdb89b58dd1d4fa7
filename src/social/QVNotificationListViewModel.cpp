/*
 * Loads notices page by page. beginPage decides whether a first or a next page may start. sendPage
 * then builds the request, newest first, at kPageSize and the current page().
 */
#include "social/QVNotificationListViewModel.h"

#include "social/QVNotificationAPIs.h"

void QVNotificationListViewModel::loadData() {
  if (beginPage(PageKind::First)) sendPage(PageKind::First);
}

void QVNotificationListViewModel::loadMoreData() {
  if (beginPage(PageKind::Next)) sendPage(PageKind::Next);
}

void QVNotificationListViewModel::sendPage(PageKind kind) {
  auto api = std::make_shared<QVNotificationListAPI>();
  api->orderBy = QStringLiteral("createTime DESC");
  api->limit = kPageSize;
  api->page = page();
  sendPageRequest(api, kind);
}
