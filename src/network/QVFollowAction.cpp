#include "network/QVFollowAction.h"

#include "model/QVUserModel.h"
#include "network/QVAPIError.h"
#include "network/QVRequestGroup.h"
#include "network/QVUserFollowAPI.h"
#include "network/QVUserUnfollowAPI.h"
#include "platform/Dispatch.h"

#include <QString>

#include <map>
#include <vector>

namespace {

// The changes of one user that await their answers.
struct PendingChanges {
  int inFlight = 0;
  // What the service holds as far as the answers so far tell.
  bool taken = false;
  std::vector<std::weak_ptr<QVUserModel>> models;
};

// Keyed by user id; touched on the main thread only.
std::map<QString, PendingChanges>& pendingChanges() {
  static std::map<QString, PendingChanges> changes;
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

void answered(const QString& userId, bool follow, QVFollowAction::Outcome outcome,
              const QVFollowAction::OutcomeHandler& handler) {
  auto& all = pendingChanges();
  const auto found = all.find(userId);
  if (found != all.end()) {
    PendingChanges& pending = found->second;
    if (outcome == QVFollowAction::Outcome::Taken) pending.taken = follow;
    if (--pending.inFlight == 0) {
      for (const auto& link : pending.models) {
        if (const auto model = link.lock()) model->hasFollowed = pending.taken;
      }
      all.erase(found);
    }
  }
  if (handler) handler(outcome);
}

}  // namespace

void QVFollowAction::send(const std::shared_ptr<QVUserModel>& user, bool follow, OutcomeHandler outcome) {
  platform::requireMainThread("QVFollowAction::send");
  if (!user || !user->_id) return;
  const QString userId = *user->_id;
  auto [entry, isFirst] = pendingChanges().try_emplace(userId);
  PendingChanges& pending = entry->second;
  // A follow is asked of a user not followed and an unfollow of one followed;
  // the screen may have shown the change on the model already.
  if (isFirst) pending.taken = !follow;
  ++pending.inFlight;
  pending.models.push_back(user);
  user->hasFollowed = follow;

  const auto request = requestFor(userId, follow);
  // The user's changes are answered on the main thread, where the pending changes live.
  request->setCompletionHandler([userId, follow, outcome](const QVMappedResponse&) {
    answered(userId, follow, Outcome::Taken, outcome);
  });
  request->setErrorHandler(
      [userId, follow, outcome](const QVAPIError&) { answered(userId, follow, Outcome::Refused, outcome); });
  QVRequestGroup::userChanges().send(request);
}
