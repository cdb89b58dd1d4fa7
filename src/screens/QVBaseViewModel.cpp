/*
 * Keeps the view model's shared state. The screen and the object sit behind one mutex so any
 * thread can copy them, and loading is an atomic flag claimed by beginLoading. A request's answer
 * updates the object before the screen is told.
 */
#include "screens/QVBaseViewModel.h"

#include "network/QVBaseAPI.h"
#include "platform/Dispatch.h"

void QVBaseViewModel::setBaseListVC(QVViewModelScreen* screen) {
  platform::assertMainThread("QVBaseViewModel::setBaseListVC");
  std::lock_guard lock(mutex_);
  screen_ = QVWeakScreen(screen);
}

QVWeakScreen QVBaseViewModel::baseListVC() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so the caller keeps using it after the lock is released.
  return screen_;
}

std::shared_ptr<QVBaseModel> QVBaseViewModel::object() const {
  std::lock_guard lock(mutex_);
  return object_;
}

void QVBaseViewModel::setIsLoading(bool loading) {
  platform::assertMainThread("QVBaseViewModel::setIsLoading");
  isLoading_ = loading;
}

void QVBaseViewModel::setObject(std::shared_ptr<QVBaseModel> object) {
  platform::assertMainThread("QVBaseViewModel::setObject");
  std::lock_guard lock(mutex_);
  object_ = std::move(object);
}

bool QVBaseViewModel::beginLoading() {
  platform::assertMainThread("QVBaseViewModel::beginLoading");
  bool idle = false;
  // Only flips false to true; a second caller sees true and gets false.
  return isLoading_.compare_exchange_strong(idle, true);
}

void QVBaseViewModel::sendObjectRequest(const std::shared_ptr<QVBaseAPI>& api) {
  api->setCompletionHandler([this](const QVMappedResponse& result) {
    setObject(result.object<QVBaseModel>());
    setIsLoading(false);
    baseListVC().finishLoadingData();
  });
  api->setErrorHandler([this](const QVAPIError&) { setIsLoading(false); });
  sendRequest(api);
}
