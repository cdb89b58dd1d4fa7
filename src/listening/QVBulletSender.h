#pragma once

#include "platform/Dispatch.h"

#include <QString>

#include <functional>
#include <memory>
#include <variant>

class QVBulletModel;

// Sends the signed-in user's bullet comments on one song, one at a time: a
// send while another awaits its answer is refused, so a second press of the
// send key makes no twin. A bullet counts as sent only when the service
// answers with the bullet it stored. A bullet on its way when the sender goes
// is still stored; its outcome then reaches no one. Main thread only.
class QVBulletSender {
 public:
  // The bullet the service stored, or the service's words for a refusal
  // (empty when it gave none).
  using Outcome = std::variant<std::shared_ptr<QVBulletModel>, QString>;
  // Called on the main thread while the sender lives.
  using OutcomeHandler = std::function<void(const Outcome&)>;

  explicit QVBulletSender(QString songId) : songId_(std::move(songId)) {}
  QVBulletSender(const QVBulletSender&) = delete;
  QVBulletSender& operator=(const QVBulletSender&) = delete;

  // Sends `content` at `timepoint` milliseconds into the song. False, and
  // nothing is sent, while a bullet is under way.
  bool send(const QString& content, qint64 timepoint, OutcomeHandler outcome);
  bool isSending() const { return sending_; }

 private:
  QString songId_;
  bool sending_ = false;
  platform::OwnerLifeline<QVBulletSender> lifeline_{this};
};
