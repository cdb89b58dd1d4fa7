#include "network/QVUserChange.h"

#include "model/QVSuccessModel.h"
#include "network/QVAPIError.h"
#include "network/QVBaseAPI.h"
#include "network/QVRequestGroup.h"
#include "platform/Dispatch.h"

#include <utility>

bool answerSaysSuccess(const QVMappedResponse& result) {
  const auto success = result.object<QVSuccessModel>();
  return success && success->success;
}

void sendUserChange(const std::shared_ptr<QVBaseAPI>& change, QVChangeAnswered answered,
                    QVChangeAccepts accepts) {
  const auto report = [answered = std::move(answered)](QVChangeAnswer answer) {
    platform::dispatchMain([answered, answer = std::move(answer)] { answered(answer); });
  };
  change->setCompletionHandler([report, accepts = std::move(accepts)](const QVMappedResponse& result) {
    const bool taken = !accepts || accepts(result);
    report({taken ? QVChangeOutcome::Taken : QVChangeOutcome::Refused, result, QString()});
  });
  change->setErrorHandler([report](const QVAPIError& error) {
    report({QVChangeOutcome::Refused, QVMappedResponse(), error.description()});
  });
  QVRequestGroup::userChanges().send(change);
}
