#include "model/QVUserModel.h"

#include "platform/CredentialStore.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/WorkerPool.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <future>
#include <mutex>

namespace {

const QString kCurrentUserKey = QStringLiteral("QVUser.currentUser");
// The session token's entry in the credential store.
const QString kTokenKey = QStringLiteral("QVUser.token");

// A session that ends within this many seconds no longer counts as signed in.
constexpr double kSessionMargin = 28800;

// The signed-in user as this process knows it: the stored text (JSON
// without the token) and the token. Never changed once made; a save puts a
// new one in its place, so a reader on any thread holds a whole user.
struct StoredUser {
  QByteArray text;
  std::optional<QString> token;
};
using Snapshot = std::shared_ptr<const StoredUser>;  // nullptr: no user

// The user as stored text: JSON without its token.
std::optional<QByteArray> textWithoutToken(const QVUserModel& user) {
  nlohmann::json object = user.toJSON();
  object.erase("token");
  try {
    return QByteArray::fromStdString(object.dump());
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

std::shared_ptr<QVUserModel> parseUser(const QByteArray& text) {
  return QVModelFromJSON<QVUserModel>(nlohmann::json::parse(text.begin(), text.end(), nullptr, false));
}

// A fresh user object for every reader, as if the text were read anew.
std::shared_ptr<QVUserModel> userOf(const Snapshot& snapshot) {
  if (!snapshot) return nullptr;
  auto user = parseUser(snapshot->text);
  if (user) user->token = snapshot->token;
  return user;
}

// Reads the stored form, waiting for the credential store. Texts stored
// before the token moved to the credential store still hold it: it moves
// there, and the text is stored again without it. While the credential
// store refuses the token the text keeps it, so it is not lost.
Snapshot readStoredForm(platform::CredentialStore& credentials) {
  const QVariant stored = platform::UserDefaults::value(kCurrentUserKey);
  if (!stored.isValid()) return nullptr;
  const auto user = parseUser(stored.toString().toUtf8());
  if (!user) return nullptr;
  const auto text = textWithoutToken(*user);
  if (!text) return nullptr;
  if (!user->token) {
    user->token = credentials.read(kTokenKey);
  } else if (credentials.write(kTokenKey, *user->token)) {
    platform::UserDefaults::setValue(kCurrentUserKey, QString::fromUtf8(*text));
  }
  return std::make_shared<const StoredUser>(StoredUser{*text, user->token});
}

void postSaveCurrentUser(std::any object) {
  platform::dispatchMain([object = std::move(object)] {
    platform::NotificationCenter::defaultCenter().post(QVNotificationsSaveCurrentUser, object);
  });
}

// Keeps the signed-in user in memory for every reader and writes it to the
// user defaults and the credential store on a thread of its own, one change
// after the other in the order they were made. No caller ever waits for the
// credential store, except the first reader after start-up (or after the
// shared credential store was replaced), which reads the stored form.
class SignedInUserStore {
 public:
  static SignedInUserStore& shared() {
    static SignedInUserStore store;
    return store;
  }

  Snapshot current() {
    const auto credentials = platform::CredentialStore::shared();
    {
      std::lock_guard lock(mutex_);
      if (credentials_ == credentials) return user_;
    }
    // Read on the writer thread, after the writes queued so far, so that it
    // finds what they store.
    std::promise<Snapshot> read;
    auto stored = read.get_future();
    queueWrite([&read, credentials] { read.set_value(readStoredForm(*credentials)); });
    Snapshot loaded = stored.get();
    std::lock_guard lock(mutex_);
    if (credentials_ != credentials) {
      credentials_ = credentials;
      user_ = std::move(loaded);
    }
    return user_;
  }

  void save(const std::shared_ptr<QVUserModel>& user) {
    current();
    std::unique_lock lock(mutex_);
    if (!user->token && user_) user->token = user_->token;
    const auto text = textWithoutToken(*user);
    if (!text) return;
    auto saved = std::make_shared<const StoredUser>(StoredUser{*text, user->token});
    user_ = saved;
    queueWriteLocked([this, credentials = credentials_, saved, user] {
      const bool tokenKept =
          saved->token ? credentials->write(kTokenKey, *saved->token) : credentials->remove(kTokenKey);
      // A store that refuses the token holds none: the user is signed out.
      if (saved->token && !tokenKept) forgetToken(saved);
      platform::UserDefaults::setValue(kCurrentUserKey, QString::fromUtf8(saved->text));
      postSaveCurrentUser(user);
    });
    lock.unlock();
    startWriter();
  }

  void remove() {
    current();
    std::unique_lock lock(mutex_);
    user_ = nullptr;
    queueWriteLocked([credentials = credentials_] {
      platform::UserDefaults::remove(kCurrentUserKey);
      credentials->remove(kTokenKey);
      postSaveCurrentUser({});
    });
    lock.unlock();
    startWriter();
  }

  void reload() {
    std::lock_guard lock(mutex_);
    credentials_ = nullptr;
  }

 private:
  SignedInUserStore() = default;

  // A change queues its write while it holds the lock, so the writes keep
  // the order of the changes in memory; each then runs on the writer thread.
  void queueWriteLocked(std::function<void()> write) { writes_.push_back(std::move(write)); }
  void queueWrite(std::function<void()> write) {
    {
      std::lock_guard lock(mutex_);
      queueWriteLocked(std::move(write));
    }
    startWriter();
  }
  // One start for each queued write.
  void startWriter() {
    writer_.start([this] { writeNext(); });
  }
  void writeNext() {
    std::function<void()> write;
    {
      std::lock_guard lock(mutex_);
      write = std::move(writes_.front());
      writes_.pop_front();
    }
    write();
  }

  void forgetToken(const Snapshot& saved) {
    std::lock_guard lock(mutex_);
    if (user_ == saved) user_ = std::make_shared<const StoredUser>(StoredUser{saved->text, std::nullopt});
  }

  // Held only to read or replace the two pointers and to queue a write;
  // never while waiting for the credential store.
  std::mutex mutex_;
  // The credential store the user was read from; another one makes the
  // next reader read the stored form again.
  std::shared_ptr<platform::CredentialStore> credentials_;
  Snapshot user_;
  std::deque<std::function<void()>> writes_;
  // One thread: the changes reach the stored form in order.
  platform::WorkerPool writer_{1};
};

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
  return userOf(SignedInUserStore::shared().current());
}

void QVUserModel::saveCurrentUser(const std::shared_ptr<QVUserModel>& user) {
  if (user) SignedInUserStore::shared().save(user);
}

void QVUserModel::removeCurrentUser() { SignedInUserStore::shared().remove(); }

void QVUserModel::reloadCurrentUser() { SignedInUserStore::shared().reload(); }

int QVUserModel::loginState() {
  const auto user = currentUser();
  if (!user || !user->_id || !user->token) return LoginStateSignedOut;
  const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
  if (now >= user->expire - kSessionMargin) return LoginStateSignedOut;
  return user->isNew ? LoginStateProfileIncomplete : LoginStateSignedIn;
}
