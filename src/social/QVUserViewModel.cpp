#include "social/QVUserViewModel.h"

#include "model/QVUserModel.h"
#include "network/QVUserAPI.h"

void QVUserViewModel::loadData() {
  if (!beginLoading()) return;
  auto api = std::make_shared<QVUserAPI>();
  api->_id = _id;
  api->setLocalFetchEnabled(true);
  const std::weak_ptr<QVUserViewModel> weakSelf =
      std::static_pointer_cast<QVUserViewModel>(shared_from_this());
  // Each answer goes into the view model on the main thread, in the order
  // the answers came: the cached user first, kept quietly.
  api->setLocalCompletionHandler([weakSelf](const QVMappedResponse& cached) {
    const auto self = weakSelf.lock();
    if (const auto user = cached.object<QVUserModel>(); self && user)
      self->applyOnMainThread([user](QVBaseViewModel& model) { model.setObject(user); });
  });
  api->setCompletionHandler([weakSelf](const QVMappedResponse& result) {
    const auto self = weakSelf.lock();
    if (!self) return;
    self->applyOnMainThread([user = result.object<QVUserModel>()](QVBaseViewModel& model) {
      auto& viewModel = static_cast<QVUserViewModel&>(model);
      if (user) viewModel.setObject(user);
      viewModel.hasAnswer_ = true;
      viewModel.setIsLoading(false);
      viewModel.baseListVC().finishLoadingData();
    });
  });
  api->setErrorHandler([weakSelf](const QVAPIError&) {
    if (const auto self = weakSelf.lock())
      self->applyOnMainThread([](QVBaseViewModel& model) { model.setIsLoading(false); });
  });
  sendRequest(api);
}
