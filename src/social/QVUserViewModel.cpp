#include "social/QVUserViewModel.h"

#include "model/QVUserModel.h"
#include "network/QVUserAPI.h"

void QVUserViewModel::loadData() {
  if (!beginLoading()) return;
  auto api = std::make_shared<QVUserAPI>();
  api->_id = _id;
  api->setLocalFetchEnabled(true);
  const std::weak_ptr<QVBaseViewModel> weakSelf = shared_from_this();
  api->setLocalCompletionHandler([weakSelf](const QVMappedResponse& cached) {
    const auto self = weakSelf.lock();
    if (const auto user = cached.object<QVUserModel>(); self && user) self->setObject(user);
  });
  api->setCompletionHandler([weakSelf](const QVMappedResponse& result) {
    const auto self = std::static_pointer_cast<QVUserViewModel>(weakSelf.lock());
    if (!self) return;
    if (auto user = result.object<QVUserModel>()) self->setObject(std::move(user));
    self->hasAnswer_ = true;
    self->setIsLoading(false);
    self->baseListVC().finishLoadingData();
  });
  api->setErrorHandler([weakSelf](const QVAPIError&) {
    if (const auto self = weakSelf.lock()) self->setIsLoading(false);
  });
  sendRequest(api);
}
