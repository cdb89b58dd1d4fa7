/*
 * Both loadData and loadMoreData go through sendPage, which asks the base's beginPage whether a
 * request may go, then builds a QVSingerListAPI with the filters, kPageSize and the base's current
 * page and hands it to sendPageRequest. singerAt and indexOf read the base's objects list.
 */
#include "creation/QVSingerListViewModel.h"

#include "creation/QVSingerListAPI.h"
#include "model/QVSingerModel.h"

void QVSingerListViewModel::loadData() { sendPage(PageKind::First); }

void QVSingerListViewModel::loadMoreData() { sendPage(PageKind::Next); }

std::shared_ptr<QVSingerModel> QVSingerListViewModel::singerAt(std::size_t index) const {
  const auto singers = objects();
  // An element that is not a QVSingerModel also yields nullptr, through dynamic_pointer_cast.
  return index < singers->size() ? std::dynamic_pointer_cast<QVSingerModel>((*singers)[index]) : nullptr;
}

int QVSingerListViewModel::indexOf(const QVSingerModel* singer) const {
  const auto singers = objects();
  for (std::size_t index = 0; index < singers->size(); ++index) {
    if ((*singers)[index].get() == singer) return static_cast<int>(index);
  }
  return -1;
}

void QVSingerListViewModel::sendPage(PageKind kind) {
  // When beginPage refuses, no request is made.
  if (!beginPage(kind)) return;
  auto api = std::make_shared<QVSingerListAPI>();
  api->keyword = keyword;
  api->ownerId = ownerId;
  api->orderBy = orderBy;
  api->limit = kPageSize;
  api->page = page();
  sendPageRequest(api, kind);
}
