/*
 * Sends one bullet to the service. send sets the busy flag before the request goes out. The answer
 * handler clears that flag and hands the caller either the stored bullet or the refusal reason.
 */
#include "listening/QVBulletSender.h"

#include "listening/QVBulletAPIs.h"
#include "listening/QVBulletModel.h"
#include "network/QVUserChange.h"

#include <utility>

bool QVBulletSender::send(const QString& content, qint64 timepoint, OutcomeHandler outcome) {
  platform::requireMainThread("QVBulletSender::send");
  if (sending_) return false;
  sending_ = true;
  auto request = std::make_shared<QVBulletCreateAPI>();
  request->content = content;
  request->songId = songId_;
  request->timepoint = timepoint;
  sendUserChange(
      request,
      [sender = lifeline_.link(), outcome = std::move(outcome)](const QVChangeAnswer& answer) {
        // If the sender was destroyed in the meantime, there is no flag to clear, so the outcome
        // is dropped.
        const auto self = sender.lock();
        if (!self) return;
        (*self)->sending_ = false;
        if (answer.taken()) {
          outcome(answer.result.object<QVBulletModel>());
        } else {
          outcome(answer.reason);
        }
      },
      [](const QVMappedResponse& result) { return result.object<QVBulletModel>() != nullptr; });
  return true;
}
