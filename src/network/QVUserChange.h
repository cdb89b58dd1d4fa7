#pragma once

#include "network/QVMappedResponse.h"

#include <QString>

#include <functional>
#include <memory>

class QVBaseAPI;

// Whether the service took a change the signed-in user sent.
enum class QVChangeOutcome { Taken, Refused };

// What the service said to a change.
struct QVChangeAnswer {
  QVChangeOutcome outcome = QVChangeOutcome::Refused;
  // The answer that came back; none for a request that failed.
  QVMappedResponse result;
  // For a refusal, the service's words when it gave any.
  QString reason;

  bool taken() const { return outcome == QVChangeOutcome::Taken; }
};

// Called on the main thread.
using QVChangeAnswered = std::function<void(const QVChangeAnswer& answer)>;
// Whether an answer that came back means the change was taken.
using QVChangeAccepts = std::function<bool(const QVMappedResponse& result)>;

// Takes an answer only when it says success (a QVSuccessModel).
bool answerSaysSuccess(const QVMappedResponse& result);

// Sends `change` among the user's own changes, which finish even when the
// screen that sent them closes first. Any answer counts as taken unless
// `accepts` says otherwise; no answer, or an error, is a refusal.
void sendUserChange(const std::shared_ptr<QVBaseAPI>& change, QVChangeAnswered answered,
                    QVChangeAccepts accepts = {});
