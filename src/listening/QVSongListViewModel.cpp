/*
 * Loads songs page by page for list screens. loadData and loadMoreData each go through beginPage,
 * which may decline, before sendPage builds a request from the model's filters. The reply is
 * handed back on the main thread to finishPage, or to failPage on error.
 */
#include "listening/QVSongListViewModel.h"

#include "listening/QVSongListAPI.h"
#include "model/QVSongModel.h"

void QVSongListViewModel::loadData() {
  if (beginPage(PageKind::First)) sendPage(PageKind::First);
}

void QVSongListViewModel::loadMoreData() {
  if (beginPage(PageKind::Next)) sendPage(PageKind::Next);
}

std::shared_ptr<QVSongModel> QVSongListViewModel::songAt(std::size_t index) const {
  const auto songs = objects();
  // An index at or past the count gives null; a stored object that is not a song also gives null
  // from the cast.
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
  // The page number comes from the base model, as set by beginPage for this kind of load.
  api->page = page();

  // shared_from_this needs the model to be owned by a shared_ptr. The handlers keep only a weak
  // reference, so a model released before the reply comes just drops it.
  const std::weak_ptr<QVSongListViewModel> weakSelf =
      std::static_pointer_cast<QVSongListViewModel>(shared_from_this());
  api->setCompletionHandler([weakSelf, kind](const QVMappedResponse& result) {
    if (const auto self = weakSelf.lock()) {
      self->applyOnMainThread([kind, items = itemsOf(result)](QVBaseListViewModel& model) {
        static_cast<QVSongListViewModel&>(model).finishPage(items, kind);
      });
    }
  });
  api->setErrorHandler([weakSelf](const QVAPIError&) {
    if (const auto self = weakSelf.lock()) {
      self->applyOnMainThread(
          [](QVBaseListViewModel& model) { static_cast<QVSongListViewModel&>(model).failPage(); });
    }
  });
  sendRequest(api);
}
