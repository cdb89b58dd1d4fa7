/*
 * Sends the signed-in user's changes through the shared user-changes request group and reports
 * each outcome as a QVChangeAnswer. The completion handler asks the optional accepts check. The
 * error handler always reports a refusal carrying the error's description.
 */
#include "network/QVUserChange.h"

#include "model/QVSuccessModel.h"
#include "network/QVAPIError.h"
#include "network/QVBaseAPI.h"
#include "network/QVRequestGroup.h"

#include <utility>

bool answerSaysSuccess(const QVMappedResponse& result) {
  const auto success = result.object<QVSuccessModel>();
  // False both when the result holds no QVSuccessModel and when its success flag is false.
  return success && success->success;
}

void sendUserChange(const std::shared_ptr<QVBaseAPI>& change, QVChangeAnswered answered,
                    QVChangeAccepts accepts) {
  // The user's changes are answered on the main thread.
  change->setCompletionHandler([answered, accepts = std::move(accepts)](const QVMappedResponse& result) {
    const bool taken = !accepts || accepts(result);
    answered({taken ? QVChangeOutcome::Taken : QVChangeOutcome::Refused, result, QString()});
  });
  change->setErrorHandler([answered](const QVAPIError& error) {
    answered({QVChangeOutcome::Refused, QVMappedResponse(), error.description()});
  });
  QVRequestGroup::userChanges().send(change);
}
