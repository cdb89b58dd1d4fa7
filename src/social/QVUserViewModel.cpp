#include "social/QVUserViewModel.h"

#include "model/QVUserModel.h"
#include "network/QVUserAPI.h"

void QVUserViewModel::loadData() {
  if (!beginLoading()) return;
  auto api = std::make_shared<QVUserAPI>();
  api->_id = _id;
  api->setLocalFetchEnabled(true);
  // Each answer goes into the view model on the main thread, in the order
  // the answers came: the cached user first, kept quietly.
  api->setLocalCompletionHandler([this](const QVMappedResponse& cached) {
    if (const auto user = cached.object<QVUserModel>()) setObject(user);
  });
  api->setCompletionHandler([this](const QVMappedResponse& result) {
    if (const auto user = result.object<QVUserModel>()) setObject(user);
    hasAnswer_ = true;
    setIsLoading(false);
    baseListVC().finishLoadingData();
  });
  api->setErrorHandler([this](const QVAPIError&) { setIsLoading(false); });
  sendRequest(api);
}
