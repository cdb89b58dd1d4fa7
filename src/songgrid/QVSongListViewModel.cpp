/*
 * Fetches song pages for a grid. loadData and loadMoreData first ask the base list whether a page
 * of that kind may start. sendPage then copies each filter field into a new request and hands it
 * to the base class.
 */
#include "songgrid/QVSongListViewModel.h"

#include "model/QVSongModel.h"
#include "songgrid/QVSongListAPI.h"

void QVSongListViewModel::loadData() {
  if (beginPage(PageKind::First)) sendPage(PageKind::First);
}

void QVSongListViewModel::loadMoreData() {
  if (beginPage(PageKind::Next)) sendPage(PageKind::Next);
}

// An index past the end, including any index into an empty list, gives nullptr. So does an entry
// that is not a QVSongModel, because the dynamic cast fails.
std::shared_ptr<QVSongModel> QVSongListViewModel::songAt(std::size_t index) const {
  const auto songs = objects();
  if (index >= songs->size()) return nullptr;
  return std::dynamic_pointer_cast<QVSongModel>((*songs)[index]);
}

void QVSongListViewModel::sendPage(PageKind kind) {
  auto api = std::make_shared<QVSongListAPI>();
  api->tuneId = tuneId;
  api->singerId = singerId;
  api->keyword = keyword;
  api->ownerId = ownerId;
  api->eventId = eventId;
  api->tagName = tagName;
  api->orderBy = orderBy;
  api->limit = kPageSize;
  api->page = page();

  sendPageRequest(api, kind);
}
