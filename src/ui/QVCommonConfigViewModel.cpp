#include "ui/QVCommonConfigViewModel.h"

#include "network/QVCommonConfigAPI.h"

void QVCommonConfigViewModel::loadData() {
  if (!beginPage(PageKind::First)) return;

  auto api = std::make_shared<QVCommonConfigAPI>();
  api->key = key;
  api->setLocalFetchEnabled(true);
  const std::weak_ptr<QVBaseListViewModel> weakSelf = shared_from_this();
  // The screen is told only when the network answer is in.
  api->setLocalCompletionHandler([weakSelf](const QVMappedResponse& cached) {
    if (const auto self = weakSelf.lock()) self->setObjects(itemsOf(cached));
  });
  api->setCompletionHandler([weakSelf](const QVMappedResponse& result) {
    const auto self = weakSelf.lock();
    if (!self) return;
    const Objects banners = itemsOf(result);
    self->setObjects(banners);
    self->setIsEnd(banners.empty());
    self->setIsLoading(false);
    self->baseListVC().finishLoadingData();
  });
  api->setErrorHandler([weakSelf](const QVAPIError&) {
    const auto self = weakSelf.lock();
    if (!self) return;
    self->setIsEnd(true);
    self->setIsLoading(false);
  });
  sendRequest(api);
}
