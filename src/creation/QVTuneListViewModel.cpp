#include "creation/QVTuneListViewModel.h"

#include "creation/QVTuneListAPI.h"
#include "model/QVTuneModel.h"

void QVTuneListViewModel::loadData() { sendPage(PageKind::First); }

void QVTuneListViewModel::loadMoreData() { sendPage(PageKind::Next); }

std::shared_ptr<QVTuneModel> QVTuneListViewModel::tuneAt(std::size_t index) const {
  const auto tunes = objects();
  return index < tunes->size() ? std::dynamic_pointer_cast<QVTuneModel>((*tunes)[index]) : nullptr;
}

void QVTuneListViewModel::sendPage(PageKind kind) {
  if (isSearch && (!keyword || keyword->isEmpty())) return;
  if (!beginPage(kind)) return;
  auto api = std::make_shared<QVTuneListAPI>();
  api->keyword = keyword;
  api->orderBy = orderBy;
  api->difficulty = difficulty;
  api->limit = kPageSize;
  api->page = page();
  sendPageRequest(api, kind);
}
