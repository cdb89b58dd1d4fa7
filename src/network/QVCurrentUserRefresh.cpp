/*
 * Fetches the signed-in user by id and saves the answer as the signed-in user. `send` queues the
 * request on the caller's group, and its handler passes the answer through `refreshedUser`, which
 * fills in the stored session fields the answer lacks.
 */
#include "network/QVCurrentUserRefresh.h"

#include "model/QVUserModel.h"
#include "network/QVMappedResponse.h"
#include "network/QVRequestGroup.h"
#include "network/QVUserAPI.h"

namespace QVCurrentUserRefresh {

void send(QVRequestGroup& requests) {
  const auto user = QVUserModel::currentUser();
  // A user that is missing, or that has no id, sends nothing, because the request path needs the
  // id.
  if (!user || !user->_id) return;
  auto api = std::make_shared<QVUserAPI>();
  api->_id = user->_id;
  // The handler captures the id rather than the model, so it checks the answer against whoever is
  // signed in when the answer arrives.
  api->setCompletionHandler([id = *user->_id](const QVMappedResponse& result) {
    const auto stored = QVUserModel::currentUser();
    if (!stored || stored->_id != id) return;
    if (auto refreshed = refreshedUser(result.object<QVUserModel>(), stored))
      QVUserModel::saveCurrentUser(refreshed);
  });
  requests.send(api);
}

std::shared_ptr<QVUserModel> refreshedUser(const std::shared_ptr<QVUserModel>& answer,
                                           const std::shared_ptr<QVUserModel>& stored) {
  // An answer that did not map to a QVUserModel saves nothing.
  if (!answer) return nullptr;
  auto user = std::make_shared<QVUserModel>(*answer);
  if (stored) {
    if (!user->token) user->token = stored->token;
    // An expire of 0 counts as absent. For example, an answer with expire 0 and a stored expire of
    // 500 is saved with 500.
    if (user->expire == 0) user->expire = stored->expire;
  }
  return user;
}

}  // namespace QVCurrentUserRefresh
