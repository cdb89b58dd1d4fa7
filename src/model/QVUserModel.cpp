#include "model/QVUserModel.h"

#include "platform/CredentialStore.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QDateTime>

namespace {

const QString kCurrentUserKey = QStringLiteral("QVUser.currentUser");
// The session token's entry in the credential store.
const QString kTokenKey = QStringLiteral("QVUser.token");

// A session that ends within this many seconds no longer counts as signed in.
constexpr double kSessionMargin = 28800;

std::optional<QString> storedToken() { return platform::CredentialStore::shared()->read(kTokenKey); }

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
  const QVariant stored = platform::UserDefaults::value(kCurrentUserKey);
  if (!stored.isValid()) return nullptr;
  const QByteArray text = stored.toString().toUtf8();
  auto user = QVModelFromJSON<QVUserModel>(nlohmann::json::parse(text.begin(), text.end(), nullptr, false));
  // Texts stored before the token moved to the credential store still hold it.
  if (user && !user->token) user->token = storedToken();
  return user;
}

void QVUserModel::saveCurrentUser(const std::shared_ptr<QVUserModel>& user) {
  if (!user) return;
  if (!user->token) {
    if (const auto stored = currentUser()) user->token = stored->token;
  }
  nlohmann::json object = user->toJSON();
  object.erase("token");
  std::string text;
  try {
    text = object.dump();
  } catch (const nlohmann::json::exception&) {
    return;
  }
  const auto credentials = platform::CredentialStore::shared();
  if (user->token) {
    credentials->write(kTokenKey, *user->token);
  } else {
    credentials->remove(kTokenKey);
  }
  platform::UserDefaults::setValue(kCurrentUserKey, QString::fromStdString(text));
  postSaveCurrentUser(user);
}

void QVUserModel::removeCurrentUser() {
  platform::UserDefaults::remove(kCurrentUserKey);
  platform::CredentialStore::shared()->remove(kTokenKey);
  postSaveCurrentUser({});
}

int QVUserModel::loginState() {
  const auto user = currentUser();
  if (!user || !user->_id || !user->token) return LoginStateSignedOut;
  const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
  if (now >= user->expire - kSessionMargin) return LoginStateSignedOut;
  return user->isNew ? LoginStateProfileIncomplete : LoginStateSignedIn;
}
