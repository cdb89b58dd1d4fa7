#include "screens/QVCommonConfigViewModel.h"

#include "network/QVCommonConfigAPI.h"

void QVCommonConfigViewModel::loadData() {
  if (!beginPage(PageKind::First)) return;

  auto api = std::make_shared<QVCommonConfigAPI>();
  api->key = key;
  api->setLocalFetchEnabled(true);
  // Every answer changes the banners on the main thread, where the page
  // reads them. The screen is told only when the network answer is in.
  api->setLocalCompletionHandler([this](const QVMappedResponse& cached) { setObjects(itemsOf(cached)); });
  api->setCompletionHandler([this](const QVMappedResponse& result) {
    const Objects banners = itemsOf(result);
    setObjects(banners);
    setIsEnd(banners.empty());
    setIsLoading(false);
    baseListVC().finishLoadingData();
  });
  api->setErrorHandler([this](const QVAPIError&) {
    setIsEnd(true);
    setIsLoading(false);
  });
  sendRequest(api);
}
