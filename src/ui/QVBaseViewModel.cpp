/*
 * View model base whose screen link and loaded object are guarded by a mutex beside an atomic
 * loading flag; sendObjectRequest stores the mapped object and tells the screen once the answer
 * arrives.
 */
#include "ui/QVBaseViewModel.h"

#include "network/QVBaseAPI.h"

void QVBaseViewModel::setBaseListVC(QVViewModelScreen* screen) {
  std::lock_guard lock(mutex_);
  screen_ = QVWeakScreen(screen);
}

QVWeakScreen QVBaseViewModel::baseListVC() const {
  std::lock_guard lock(mutex_);
  return screen_;
}

std::shared_ptr<QVBaseModel> QVBaseViewModel::object() const {
  std::lock_guard lock(mutex_);
  return object_;
}

void QVBaseViewModel::setObject(std::shared_ptr<QVBaseModel> object) {
  std::lock_guard lock(mutex_);
  object_ = std::move(object);
}

bool QVBaseViewModel::beginLoading() {
  bool idle = false;
  // Only the caller that moves the flag from false to true gets true, so two loads never start
  // together.
  return isLoading_.compare_exchange_strong(idle, true);
}

void QVBaseViewModel::sendObjectRequest(const std::shared_ptr<QVBaseAPI>& api) {
  const std::weak_ptr<QVBaseViewModel> weakSelf = shared_from_this();
  api->setCompletionHandler([weakSelf](const QVMappedResponse& result) {
    const auto self = weakSelf.lock();
    if (!self) return;
    self->setObject(result.object<QVBaseModel>());
    self->isLoading_ = false;
    self->baseListVC().finishLoadingData();
  });
  api->setErrorHandler([weakSelf](const QVAPIError&) {
    // An error clears the flag without telling the screen.
    if (const auto self = weakSelf.lock()) self->isLoading_ = false;
  });
  sendRequest(api);
}
