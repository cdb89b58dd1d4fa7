#include "listening/QVPageObjectViewModels.h"

#include "listening/QVPageObjectAPIs.h"

void QVEventViewModel::prepare(QVEventAPI& api) {
  api.setLocalFetchEnabled(true);
  const std::weak_ptr<QVEventViewModel> weakSelf =
      std::static_pointer_cast<QVEventViewModel>(shared_from_this());
  api.setLocalCompletionHandler([weakSelf](const QVMappedResponse& cached) {
    const auto self = weakSelf.lock();
    if (!self) return;
    if (auto event = cached.object<QVBaseModel>())
      self->applyOnMainThread([event](QVBaseViewModel& model) { model.setObject(event); });
  });
}
