/*
 * Loads the banner list for key, showing cached banners first and then the network result, each
 * applied on the main thread.
 */
#include "ui/QVCommonConfigViewModel.h"

#include "network/QVCommonConfigAPI.h"

void QVCommonConfigViewModel::loadData() {
  if (!beginPage(PageKind::First)) return;

  auto api = std::make_shared<QVCommonConfigAPI>();
  api->key = key;
  // Enables the local fetch whose cached answer reaches the local completion handler.
  api->setLocalFetchEnabled(true);
  const std::weak_ptr<QVCommonConfigViewModel> weakSelf =
      std::static_pointer_cast<QVCommonConfigViewModel>(shared_from_this());
  // Every answer changes the banners on the main thread, where the page
  // reads them. The screen is told only when the network answer is in.
  api->setLocalCompletionHandler([weakSelf](const QVMappedResponse& cached) {
    if (const auto self = weakSelf.lock()) {
      self->applyOnMainThread(
          [banners = itemsOf(cached)](QVBaseListViewModel& model) { model.setObjects(banners); });
    }
  });
  api->setCompletionHandler([weakSelf](const QVMappedResponse& result) {
    const auto self = weakSelf.lock();
    if (!self) return;
    self->applyOnMainThread([banners = itemsOf(result)](QVBaseListViewModel& model) {
      model.setObjects(banners);
      // An empty answer marks the list as ended, so scrolling asks for no more pages.
      model.setIsEnd(banners.empty());
      model.setIsLoading(false);
      model.baseListVC().finishLoadingData();
    });
  });
  api->setErrorHandler([weakSelf](const QVAPIError&) {
    const auto self = weakSelf.lock();
    if (!self) return;
    self->applyOnMainThread([](QVBaseListViewModel& model) {
      // A failure also ends the list but keeps whatever banners are shown and does not notify the
      // screen.
      model.setIsEnd(true);
      model.setIsLoading(false);
    });
  });
  sendRequest(api);
}
