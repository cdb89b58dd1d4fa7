#include "network/QVFollowAction.h"

#include "model/QVUserModel.h"
#include "network/QVToggleChanges.h"
#include "network/QVUserFollowAPI.h"
#include "network/QVUserUnfollowAPI.h"
#include "platform/Dispatch.h"

#include <QString>

namespace {

QVToggleChanges<QVUserModel>& followChanges() {
  static QVToggleChanges<QVUserModel> changes(
      [](QVUserModel& user, bool followed, bool, const std::monostate&) { user.hasFollowed = followed; });
  return changes;
}

std::shared_ptr<QVBaseAPI> requestFor(const QString& userId, bool follow) {
  if (follow) {
    auto request = std::make_shared<QVUserFollowAPI>();
    request->_id = userId;
    return request;
  }
  auto request = std::make_shared<QVUserUnfollowAPI>();
  request->_id = userId;
  return request;
}

}  // namespace

void QVFollowAction::send(const std::shared_ptr<QVUserModel>& user, bool follow, OutcomeHandler outcome) {
  platform::requireMainThread("QVFollowAction::send");
  if (!user || !user->_id) return;
  const QString userId = *user->_id;
  // A follow is asked of a user not followed and an unfollow of one followed;
  // the screen may have shown the change on the model already.
  followChanges().began(userId, user, follow, !follow);
  sendUserChange(requestFor(userId, follow), [userId, follow, outcome](const QVChangeAnswer& answer) {
    followChanges().answered(userId, follow, answer.taken());
    if (outcome) outcome(answer.outcome);
  });
}
