#include "model/QVUserModel.h"

#include "platform/CredentialStore.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <mutex>

namespace {

const QString kCurrentUserKey = QStringLiteral("QVUser.currentUser");
// The session token's entry in the credential store.
const QString kTokenKey = QStringLiteral("QVUser.token");

// A session that ends within this many seconds no longer counts as signed in.
constexpr double kSessionMargin = 28800;

// Keeps reads and writes of the stored user apart: moving an older text's
// token out must not write back a user that another thread just replaced.
std::mutex storeMutex;

// The user as stored text: JSON without its token.
std::optional<QString> textWithoutToken(const QVUserModel& user) {
  nlohmann::json object = user.toJSON();
  object.erase("token");
  try {
    return QString::fromStdString(object.dump());
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

// Texts stored before the token moved to the credential store still hold it:
// it moves there, and the text is stored again without it. While the
// credential store refuses the token the text keeps it, so it is not lost.
void moveTokenOutOfText(const QVUserModel& user) {
  const auto text = textWithoutToken(user);
  if (!text || !platform::CredentialStore::shared()->write(kTokenKey, *user.token)) return;
  platform::UserDefaults::setValue(kCurrentUserKey, *text);
}

// The stored user; the caller holds storeMutex.
std::shared_ptr<QVUserModel> readStoredUser() {
  const QVariant stored = platform::UserDefaults::value(kCurrentUserKey);
  if (!stored.isValid()) return nullptr;
  const QByteArray text = stored.toString().toUtf8();
  auto user = QVModelFromJSON<QVUserModel>(nlohmann::json::parse(text.begin(), text.end(), nullptr, false));
  if (!user) return nullptr;
  if (user->token) {
    moveTokenOutOfText(*user);
  } else {
    user->token = platform::CredentialStore::shared()->read(kTokenKey);
  }
  return user;
}

void postSaveCurrentUser(std::any object) {
  platform::dispatchMain([object = std::move(object)] {
    platform::NotificationCenter::defaultCenter().post(QVNotificationsSaveCurrentUser, object);
  });
}

enum class FolloweeChange { Follow, Unfollow };

// Moves the signed-in user's followee count by one, never below 0.
void adjustFolloweeCount(FolloweeChange change) {
  const auto user = QVUserModel::currentUser();
  if (!user) return;
  if (change == FolloweeChange::Follow) {
    ++user->followeeCount;
  } else if (user->followeeCount > 0) {
    --user->followeeCount;
  }
  QVUserModel::saveCurrentUser(user);
}

// The counter follows every successful follow and unfollow from start-up on.
struct FolloweeCounter {
  FolloweeCounter()
      : follow(platform::NotificationCenter::defaultCenter().addObserver(
            QVNotificationsFollowUser,
            [](const platform::Notification&) { adjustFolloweeCount(FolloweeChange::Follow); })),
        unfollow(platform::NotificationCenter::defaultCenter().addObserver(
            QVNotificationsUnFollowUser,
            [](const platform::Notification&) { adjustFolloweeCount(FolloweeChange::Unfollow); })) {}
  platform::NotificationCenter::Observation follow;
  platform::NotificationCenter::Observation unfollow;
};
const FolloweeCounter followeeCounter;

}  // namespace

bool QVUserModel::isEqual(const QVBaseModel& other) const {
  if (this == &other) return true;
  if (typeid(*this) != typeid(other)) return false;
  return _id == static_cast<const QVUserModel&>(other)._id;
}

std::size_t QVUserModel::hash() const { return QVFieldValue::hash(_id); }

std::shared_ptr<QVUserModel> QVUserModel::currentUser() {
  std::lock_guard lock(storeMutex);
  return readStoredUser();
}

void QVUserModel::saveCurrentUser(const std::shared_ptr<QVUserModel>& user) {
  if (!user) return;
  {
    std::lock_guard lock(storeMutex);
    if (!user->token) {
      if (const auto stored = readStoredUser()) user->token = stored->token;
    }
    const auto text = textWithoutToken(*user);
    if (!text) return;
    const auto credentials = platform::CredentialStore::shared();
    if (user->token) {
      credentials->write(kTokenKey, *user->token);
    } else {
      credentials->remove(kTokenKey);
    }
    platform::UserDefaults::setValue(kCurrentUserKey, *text);
  }
  postSaveCurrentUser(user);
}

void QVUserModel::removeCurrentUser() {
  {
    std::lock_guard lock(storeMutex);
    platform::UserDefaults::remove(kCurrentUserKey);
    platform::CredentialStore::shared()->remove(kTokenKey);
  }
  postSaveCurrentUser({});
}

int QVUserModel::loginState() {
  const auto user = currentUser();
  if (!user || !user->_id || !user->token) return LoginStateSignedOut;
  const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
  if (now >= user->expire - kSessionMargin) return LoginStateSignedOut;
  return user->isNew ? LoginStateProfileIncomplete : LoginStateSignedIn;
}
