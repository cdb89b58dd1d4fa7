/*
 * Lets the event request answer from the cache first, making any cached model the view model's
 * object.
 */
#include "listening/QVPageObjectViewModels.h"

#include "listening/QVPageObjectAPIs.h"

void QVEventViewModel::prepare(QVEventAPI& api) {
  api.setLocalFetchEnabled(true);
  api.setLocalCompletionHandler([this](const QVMappedResponse& cached) {
    if (auto event = cached.object<QVBaseModel>()) setObject(event);
  });
}
