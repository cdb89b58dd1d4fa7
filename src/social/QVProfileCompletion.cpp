/*
 * Runs one profile completion as a chain of steps. submit stores the profile and the handler, then
 * uploads the portrait. A successful upload sends the user edit with the returned key, and the
 * edit's answer is saved as the current user. Every end passes through fail or finish; finish
 * clears submitting_ before it calls the stored handler. Callbacks go through requests_, which
 * delivers on the main thread.
 */
#include "social/QVProfileCompletion.h"

#include "model/QVUserModel.h"
#include "network/QVAPIError.h"
#include "network/QVCurrentUserRefresh.h"
#include "network/QVMappedResponse.h"
#include "platform/BuildSettings.h"
#include "services/QVQiniuUploadHelper.h"
#include "services/QVTracker.h"
#include "social/QVUserEditAPI.h"

namespace {

const QString kProfileNextEvent = QStringLiteral("login.flow_fill.info_next");

}  // namespace

QVProfileCompletion& QVProfileCompletion::shared() {
  // Never destroyed: an update may still be on its way when the app ends.
  static auto* completion = new QVProfileCompletion(QVQiniuUploadHelper::shared());
  return *completion;
}

QVProfileCompletion::QVProfileCompletion(const QVQiniuUploadHelper& uploader) : uploader_(uploader) {}

std::shared_ptr<QVUserModel> QVProfileCompletion::completedUser(const std::shared_ptr<QVUserModel>& answer) {
  // Merges the answer with the stored current user; a null result is returned as it is, without
  // setting isNew.
  auto user = QVCurrentUserRefresh::refreshedUser(answer, QVUserModel::currentUser());
  if (user) user->isNew = false;
  return user;
}

void QVProfileCompletion::trackFailure(const QString& reason) {
  QVTracker::trackEvent(kProfileNextEvent, {{QStringLiteral("result"), QStringLiteral("fail")},
                                            {QStringLiteral("fail.reason"), reason}});
}

bool QVProfileCompletion::submit(Profile profile, OutcomeHandler outcome) {
  // A second submit while one runs is refused before it can overwrite the stored profile or
  // handler.
  if (submitting_) return false;
  submitting_ = true;
  profile_ = std::move(profile);
  outcome_ = std::move(outcome);
  // The uploader reports through requests_: on the main thread while this lives.
  uploader_.uploadImage(
      requests_, profile_.portrait, platform::BuildSettings::current().pictureBucket,
      [this](const QString& key) { sendUpdate(key); },
      [this](const QVAPIError& error) {
        // shownFailure chooses the text the user sees, while the raw description is what gets
        // tracked.
        fail(error.description(), QVQiniuUploadHelper::shownFailure(error));
      });
  return true;
}

void QVProfileCompletion::sendUpdate(const QString& avatarKey) {
  auto api = std::make_shared<QVUserEditAPI>();
  // With no signed-in user, _id stays unset.
  if (const auto user = QVUserModel::currentUser()) api->_id = user->_id;
  api->nickname = profile_.nickname;
  api->gender = profile_.gender;
  api->avatarPath = avatarKey;
  api->setCompletionHandler([this](const QVMappedResponse& response) {
    const auto answer = response.object<QVUserModel>();
    // A reply that maps to no user counts as a failure, with the same text tracked and shown.
    if (!answer) {
      const QString text = QVAPIError::noAnswer().description();
      fail(text, text);
      return;
    }
    QVTracker::trackEvent(kProfileNextEvent, {{QStringLiteral("result"), QStringLiteral("success")}});
    // Saved before finish, so the handler already sees the completed user.
    QVUserModel::saveCurrentUser(completedUser(answer));
    finish(std::nullopt);
  });
  api->setErrorHandler([this](const QVAPIError& error) { fail(error.description(), error.description()); });
  requests_.send(api);
}

void QVProfileCompletion::fail(const QString& reason, const QString& shown) {
  // A storage failure may come without a text of its own.
  const QString tracked = reason.isEmpty() ? shown : reason;
  trackFailure(tracked);
  finish(Failure{tracked, shown});
}

void QVProfileCompletion::finish(const Outcome& outcome) {
  // Cleared before the handler runs, so a submit made from inside the handler is accepted.
  submitting_ = false;
  // The handler may submit again, which replaces it.
  const OutcomeHandler handler = outcome_;
  if (handler) handler(outcome);
}
