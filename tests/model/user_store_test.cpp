/*
 * Tests how QVUserModel keeps the signed-in user: saving, reading back, removing, login state, the
 * follow counter, and keeping the token in the shared credential store rather than in the JSON
 * stored in UserDefaults. Each UserStoreTest starts by installing a fresh in-memory credential
 * store and signing out, waiting for that removal's save notification so nothing from an earlier
 * test is still pending. Tests treat the save notification, which is delivered later on the main
 * thread and recorded by SaveNotifications, as the sign that a change has been stored. The gated
 * and unreachable stores model a slow or failing keychain. The last test uses the gate to show
 * that a hundred sign-in/sign-out cycles never block the main thread and still reach the keychain
 * in order.
 */
#include "model/QVUserModel.h"
#include "platform/CredentialStore.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <thread>

using nlohmann::json;

namespace {

// The UserDefaults key that holds the user's JSON. Tests read it to inspect the stored form and
// write it to plant one.
const QString kStoreKey = QStringLiteral("QVUser.currentUser");

// Pumps the Qt event loop in slices of at most 10 ms until done() holds or limitMs passes. Save
// notifications reach the main thread only while events are processed. The final call to done()
// lets a condition met on the last pump still count.
bool processEventsUntil(const std::function<bool()>& done, qint64 limitMs = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// Lets the user store finish storing the changes made so far, and the main
// queue deliver what that posted: reading the stored form again waits for
// the changes queued before it.
void settle() {
  // Reloading first makes the next currentUser() go back to the stored form, and only that read
  // waits for the changes queued before it.
  QVUserModel::reloadCurrentUser();
  QVUserModel::currentUser();
  bool drained = false;
  // The flag turns true only when the main queue runs this block, which settle takes to mean that
  // what was posted there before it has been delivered.
  platform::dispatchMain([&] { drained = true; });
  processEventsUntil([&] { return drained; });
}

// Seconds since the epoch as a double, the unit of "expire". For example, now() + 86400 is one day
// ahead.
double now() { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

std::shared_ptr<QVUserModel> makeUser(json object) { return QVModelFromJSON<QVUserModel>(object); }

// A credential store that cannot be reached: every call fails.
class UnreachableCredentialStore final : public platform::CredentialStore {
 public:
  std::optional<QString> read(const QString&) override { return std::nullopt; }
  bool write(const QString&, const QString&) override { return false; }
  bool remove(const QString&) override { return false; }
};

// Hands every call on to another store, but only while its gate is open;
// until then callers wait. It opens by itself after a while, so that code
// that waits for the store where it must not fails a test instead of
// hanging it.
class GatedCredentialStore final : public platform::CredentialStore {
 public:
  // Every call is passed on to inner_ once the gate lets it through.
  explicit GatedCredentialStore(std::shared_ptr<platform::CredentialStore> inner)
      : inner_(std::move(inner)) {}

  // The flag changes under the mutex, and waiters are woken after the lock is dropped. Setting
  // false holds every later call; setting true releases all waiting callers at once.
  void setOpen(bool open) {
    {
      std::lock_guard lock(mutex_);
      open_ = open;
    }
    opened_.notify_all();
  }
  // Becomes true if any call timed out at the shut gate. The keychain test uses it to detect that
  // some thread waited for the store.
  bool openedByItself() {
    std::lock_guard lock(mutex_);
    return openedByItself_;
  }

  // Each of the three calls stops in waitUntilOpen first, so a shut gate blocks the caller's
  // thread here and never inside the inner store.
  std::optional<QString> read(const QString& key) override {
    waitUntilOpen();
    return inner_->read(key);
  }
  bool write(const QString& key, const QString& secret) override {
    waitUntilOpen();
    return inner_->write(key, secret);
  }
  bool remove(const QString& key) override {
    waitUntilOpen();
    return inner_->remove(key);
  }

 private:
  // The predicate form ignores spurious wakeups and returns at once if the gate is already open.
  // It yields false only after 20 seconds with open_ still false; the gate then opens for all
  // callers and records that it did so itself.
  void waitUntilOpen() {
    std::unique_lock lock(mutex_);
    if (!opened_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; })) {
      openedByItself_ = true;
      open_ = true;
    }
  }

  std::shared_ptr<platform::CredentialStore> inner_;
  std::mutex mutex_;
  std::condition_variable opened_;
  // Starts open, so installing the gate and signing out run without delay until a test shuts it.
  bool open_ = true;
  bool openedByItself_ = false;
};

// Records every QVNotificationsSaveCurrentUser as it arrives.
class SaveNotifications {
 public:
  // One entry per notification: the user if the object held a shared_ptr<QVUserModel>, whether it
  // held any object at all, and whether it arrived on the main thread.
  struct Received {
    std::shared_ptr<QVUserModel> user;
    bool hadObject;
    bool onMainThread;
  };

  SaveNotifications()
      : observation_(platform::NotificationCenter::defaultCenter().addObserver(
            QVNotificationsSaveCurrentUser, [this](const platform::Notification& notification) {
              // any_cast on a pointer gives null instead of throwing when the object is empty or
              // of another type, so removals record a null user.
              const auto* user = std::any_cast<std::shared_ptr<QVUserModel>>(&notification.object);
              // The callback may run on another thread while the test reads received(), so both
              // sides lock.
              std::lock_guard lock(mutex_);
              received_.push_back(
                  {user ? *user : nullptr, notification.object.has_value(), platform::isMainThread()});
            })) {}

  std::vector<Received> received() {
    std::lock_guard lock(mutex_);
    // Returns a copy, so callers can index it without holding the lock while more entries arrive.
    return received_;
  }

 private:
  std::mutex mutex_;
  std::vector<Received> received_;
  // Declared after mutex_ and received_, which the observer lambda uses, so it is constructed
  // after them and destroyed before them.
  platform::NotificationCenter::Observation observation_;
};

// Signs out and waits until that is stored: the changes of an earlier test
// are stored by then too, and their notifications delivered.
void signOutAndWait() {
  // Settling first stores the previous test's queued changes, so the notification awaited below
  // belongs to this removal.
  settle();
  SaveNotifications notifications;
  // The ASSERT below fails the test if no notification comes within five seconds; in a void helper
  // it only returns from this function.
  QVUserModel::removeCurrentUser();
  ASSERT_TRUE(processEventsUntil([&] { return !notifications.received().empty(); }));
}

// Waits for the next `count` save notifications; they are posted once the
// change is stored.
std::vector<SaveNotifications::Received> waitForStored(SaveNotifications& notifications, std::size_t count) {
  // The recorder counts everything since it was made, so count is cumulative: the removal test
  // waits for 1 and later for 2.
  EXPECT_TRUE(processEventsUntil([&] { return notifications.received().size() >= count; }));
  return notifications.received();
}

class UserStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store is swapped before signing out, so the sign-out clears the token from this test's
    // own store.
    platform::CredentialStore::setShared(credentials_);
    signOutAndWait();
  }
  // Lets this test's last changes be stored before the next test's setup runs.
  void TearDown() override { settle(); }

  std::shared_ptr<platform::InMemoryCredentialStore> credentials_ =
      std::make_shared<platform::InMemoryCredentialStore>();
};

TEST_F(UserStoreTest, SavedUserReadsBackWholeWithItsToken) {
  const auto user = makeUser({{"_id", "u1"},
                              {"nickname", "小明"},
                              {"token", "secret-token"},
                              {"expire", now() + 86400},
                              {"avatar", {{"_id", "a1"}, {"url", "http://img.test/a1"}}},
                              {"followeeCount", 2}});
  QVUserModel::saveCurrentUser(user);

  // Read straight after the save, relying on reads waiting for queued changes.
  const auto stored = QVUserModel::currentUser();
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->toJSON(), user->toJSON());
  // Same content, different object: currentUser() gives back a read-back copy, not the saved
  // pointer.
  EXPECT_NE(stored, user);
}

TEST_F(UserStoreTest, TokenIsKeptOnlyInTheCredentialStore) {
  SaveNotifications notifications;
  QVUserModel::saveCurrentUser(makeUser({{"_id", "u1"}, {"nickname", "n"}, {"token", "secret-token"}}));
  waitForStored(notifications, 1);
  // The token lives in the credential store under "QVUser.token".
  EXPECT_EQ(credentials_->read(QStringLiteral("QVUser.token")), QString("secret-token"));

  const QString text = platform::UserDefaults::value(kStoreKey).toString();
  EXPECT_FALSE(text.contains("secret-token"));
  const QByteArray utf8 = text.toUtf8();
  // With exceptions off, bad text parses to a discarded value, which fails is_object() instead of
  // throwing.
  const json object = json::parse(utf8.begin(), utf8.end(), nullptr, false);
  ASSERT_TRUE(object.is_object());
  EXPECT_FALSE(object.contains("token"));
  EXPECT_EQ(object["_id"], "u1");
  // dump() with no indent is compact and, with nlohmann::json's default sorted object,
  // key-ordered, so the stored text must be exactly that.
  EXPECT_EQ(object.dump(), text.toStdString()) << "stored without extra formatting";

  // With the credential store emptied the user is still there, without token:
  // another store makes the user store read the stored form again.
  platform::CredentialStore::setShared(std::make_shared<platform::InMemoryCredentialStore>());
  const auto stored = QVUserModel::currentUser();
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->token, std::nullopt);
  EXPECT_EQ(stored->nickname, QString("n"));
}

TEST_F(UserStoreTest, UserWithoutTokenTakesOnlyTheStoredToken) {
  QVUserModel::saveCurrentUser(makeUser({{"_id", "u1"},
                                         {"nickname", "old"},
                                         {"token", "kept"},
                                         {"expire", now() + 86400},
                                         {"noticeCount", 4}}));

  // The refreshed user carries neither token nor expire, as a profile reload might.
  const auto refreshed = makeUser({{"_id", "u1"}, {"nickname", "new"}, {"noticeCount", 1}});
  QVUserModel::saveCurrentUser(refreshed);

  const auto stored = QVUserModel::currentUser();
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->token, QString("kept"));
  // The save writes the kept token into the object passed in, not only into the stored copy.
  EXPECT_EQ(refreshed->token, QString("kept"));
  EXPECT_EQ(stored->nickname, QString("new"));
  EXPECT_EQ(stored->noticeCount, 1u);
  // expire is not carried over from the old user, so it is 0 and the user counts as signed out
  // despite having a token.
  EXPECT_EQ(stored->expire, 0);
  EXPECT_EQ(QVUserModel::loginState(), QVUserModel::LoginStateSignedOut);
}

TEST_F(UserStoreTest, UserWithoutTokenSavedAloneStaysWithout) {
  // Nothing was stored before this save, so there is no token to take over.
  QVUserModel::saveCurrentUser(makeUser({{"_id", "u1"}, {"expire", now() + 86400}}));
  const auto stored = QVUserModel::currentUser();
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->token, std::nullopt);
  EXPECT_EQ(QVUserModel::loginState(), QVUserModel::LoginStateSignedOut);
}

TEST_F(UserStoreTest, SavingNoUserChangesNothingAndPostsNothing) {
  QVUserModel::saveCurrentUser(makeUser({{"_id", "u1"}, {"token", "t"}}));
  settle();
  SaveNotifications notifications;
  // A null save is ignored; the settles around it make sure any notification it caused would have
  // been delivered.
  QVUserModel::saveCurrentUser(nullptr);
  settle();
  EXPECT_TRUE(notifications.received().empty());
  ASSERT_NE(QVUserModel::currentUser(), nullptr);
  EXPECT_EQ(QVUserModel::currentUser()->_id, QString("u1"));
}

TEST_F(UserStoreTest, SavePostsTheSavedUserLaterOnTheMainThread) {
  SaveNotifications notifications;
  const auto user = makeUser({{"_id", "u1"}, {"token", "t"}});
  QVUserModel::saveCurrentUser(user);
  // Checked before any events are processed, so a synchronous post would have already landed.
  EXPECT_TRUE(notifications.received().empty()) << "posted asynchronously";

  ASSERT_TRUE(processEventsUntil([&] { return notifications.received().size() == 1; }));
  const auto received = notifications.received().front();
  // The notification carries the very pointer that was saved, unlike currentUser(), which returns
  // a copy.
  EXPECT_EQ(received.user, user);
  EXPECT_TRUE(received.onMainThread);
}

TEST_F(UserStoreTest, SaveFromAWorkerThreadStillNotifiesOnTheMainThread) {
  SaveNotifications notifications;
  // join() only means the save returned on the worker thread; the notification still needs the
  // main loop pumped below.
  std::thread worker([] { QVUserModel::saveCurrentUser(makeUser({{"_id", "u2"}, {"token", "t"}})); });
  worker.join();
  ASSERT_TRUE(processEventsUntil([&] { return notifications.received().size() == 1; }));
  ASSERT_NE(notifications.received().front().user, nullptr);
  EXPECT_EQ(notifications.received().front().user->_id, QString("u2"));
  EXPECT_TRUE(notifications.received().front().onMainThread);
}

TEST_F(UserStoreTest, RemoveForgetsUserAndTokenAndPostsWithoutObject) {
  QVUserModel::saveCurrentUser(makeUser({{"_id", "u1"}, {"token", "t"}, {"expire", now() + 86400}}));
  settle();
  SaveNotifications notifications;

  QVUserModel::removeCurrentUser();
  // The user is gone at once, before the removal has been stored.
  EXPECT_EQ(QVUserModel::currentUser(), nullptr);
  EXPECT_EQ(QVUserModel::loginState(), QVUserModel::LoginStateSignedOut);
  const auto removed = waitForStored(notifications, 1);
  EXPECT_FALSE(removed[0].hadObject);
  EXPECT_TRUE(removed[0].onMainThread);
  // The key is deleted outright, not set to an empty value.
  EXPECT_FALSE(platform::UserDefaults::contains(kStoreKey));
  EXPECT_EQ(credentials_->read(QStringLiteral("QVUser.token")), std::nullopt);

  // The next user signed in without a token must not inherit the old one.
  QVUserModel::saveCurrentUser(makeUser({{"_id", "u2"}}));
  // Read right after the save, before it is stored. The token cleared by the removal must stay
  // gone.
  EXPECT_EQ(QVUserModel::currentUser()->token, std::nullopt);
  // Cumulative count: the removal plus this save.
  EXPECT_EQ(waitForStored(notifications, 2).size(), 2u);
}

TEST_F(UserStoreTest, UnreadableStoredTextIsNoUser) {
  // Not JSON, an array, a bare string, an object whose _id is not a string, and empty text. Each
  // must read as no user.
  for (const char* text : {"not json", "[1,2]", "\"text\"", "{\"_id\": [5], \"token\": \"t\"}", ""}) {
    platform::UserDefaults::setValue(kStoreKey, QString::fromUtf8(text));
    QVUserModel::reloadCurrentUser();
    EXPECT_EQ(QVUserModel::currentUser(), nullptr) << text;
    EXPECT_EQ(QVUserModel::loginState(), QVUserModel::LoginStateSignedOut) << text;
  }
}

// The settings file as it lies on disk.
QByteArray settingsFileBytes() {
  // The ini file QSettings uses for these organization and application names in user scope. Its
  // bytes show what reached disk, not a cached value.
  QFile file(QSettings(QSettings::IniFormat, QSettings::UserScope, "Tunora", "Tunora").fileName());
  // Yields an empty array if the file cannot be opened, so the contains checks simply fail.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Plants the stored form with the token still inside the JSON, expiring one day ahead.
void storeOlderTextWithToken(const char* token) {
  platform::UserDefaults::setValue(
      kStoreKey,
      QString::fromStdString(json({{"_id", "u1"}, {"token", token}, {"expire", now() + 86400}}).dump()));
}

TEST_F(UserStoreTest, OlderTextStillHoldingItsTokenIsReadWithItAndGivesItUp) {
  // A different token already in the credential store shows that the token in the text wins.
  credentials_->write(QStringLiteral("QVUser.token"), QStringLiteral("other"));
  storeOlderTextWithToken("legacy-token");
  // Confirms the token is on disk, so its later absence proves the file was rewritten.
  ASSERT_TRUE(settingsFileBytes().contains("legacy-token")) << "the fixture must reach the file";
  QVUserModel::reloadCurrentUser();

  const auto stored = QVUserModel::currentUser();
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->token, QString("legacy-token"));
  EXPECT_EQ(QVUserModel::loginState(), QVUserModel::LoginStateSignedIn);

  // After one read the token has moved out of the stored text, both on disk and in UserDefaults,
  // and into the credential store.
  EXPECT_FALSE(settingsFileBytes().contains("legacy-token"));
  EXPECT_FALSE(platform::UserDefaults::value(kStoreKey).toString().contains("token"));
  EXPECT_EQ(credentials_->read(QStringLiteral("QVUser.token")), QString("legacy-token"));
  const auto again = QVUserModel::currentUser();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->token, QString("legacy-token"));
  EXPECT_EQ(again->_id, QString("u1"));
}

TEST_F(UserStoreTest, OlderTextKeepsItsTokenWhileTheCredentialStoreRefusesIt) {
  platform::CredentialStore::setShared(std::make_shared<UnreachableCredentialStore>());
  storeOlderTextWithToken("legacy-token");
  QVUserModel::reloadCurrentUser();

  // Read twice to show a refused move does not lose the token on the next read.
  for (int read = 0; read < 2; ++read) {
    const auto stored = QVUserModel::currentUser();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->token, QString("legacy-token")) << "read " << read;
  }
  // The text keeps the token because the store would not take it.
  EXPECT_TRUE(platform::UserDefaults::value(kStoreKey).toString().contains("legacy-token"));
}

struct LoginCase {
  const char* name;
  std::optional<json> user;  // nullopt: nothing stored
  // Seconds added to now() for "expire"; nullopt leaves "expire" out.
  std::optional<double> expireFromNow;
  // Compared with loginState() as an int.
  int expected;
};

// Makes gtest print the case name instead of the struct's bytes.
void PrintTo(const LoginCase& param, std::ostream* out) { *out << param.name; }

// Inherits the fixture, so each case gets a fresh store and a completed sign-out.
class LoginStateTest : public UserStoreTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LoginStateTest, GatesOnIdTokenExpiryAndProfile) {
  if (GetParam().user) {
    json user = *GetParam().user;
    if (GetParam().expireFromNow) user["expire"] = now() + *GetParam().expireFromNow;
    QVUserModel::saveCurrentUser(makeUser(user));
  }
  EXPECT_EQ(QVUserModel::loginState(), GetParam().expected);
}

// Has an id and a token but no expire; the cases add expire when expireFromNow is set.
const json kSignedIn = {{"_id", "u1"}, {"token", "t"}};

// 28800 s is eight hours. At exactly 28800 the state equals Expired and at 28801 it differs, so
// more than eight hours must remain. isNew gives 2. Empty strings for _id and token still count as
// present.
INSTANTIATE_TEST_SUITE_P(
    Users, LoginStateTest,
    ::testing::Values(LoginCase{"NothingStored", std::nullopt, std::nullopt, 1},
                      LoginCase{"NoId", json{{"token", "t"}}, 86400, 1},
                      LoginCase{"NoToken", json{{"_id", "u1"}}, 86400, 1},
                      LoginCase{"NoExpire", kSignedIn, std::nullopt, 1},
                      LoginCase{"Expired", kSignedIn, -10, 1},
                      LoginCase{"EndsInExactlyEightHours", kSignedIn, 28800, 1},
                      // A second past the margin leaves ample time for the test itself.
                      LoginCase{"EndsInEightHoursAndASecond", kSignedIn, 28801, 3},
                      LoginCase{"ProfileNotCompleted", json{{"_id", "u1"}, {"token", "t"}, {"isNew", true}},
                                28801, 2},
                      LoginCase{"EmptyIdAndTokenCountAsPresent", json{{"_id", ""}, {"token", ""}}, 86400, 3}),
    [](const auto& info) { return std::string(info.param.name); });

struct CounterCase {
  const char* name;
  const char* notification;
  // followeeCount before the notification and the value expected after it.
  quint64 before;
  quint64 after;
};

void PrintTo(const CounterCase& param, std::ostream* out) { *out << param.name; }

class FolloweeCounterTest : public UserStoreTest, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(FolloweeCounterTest, FollowsSuccessfulFollowsAndUnfollows) {
  QVUserModel::saveCurrentUser(makeUser(
      {{"_id", "u1"}, {"token", "t"}, {"expire", now() + 86400}, {"followeeCount", GetParam().before}}));
  settle();
  SaveNotifications notifications;

  // Each notification moves the counter by one, never below zero. The check reads the counter
  // right after the post, and the change is saved, which brings one notification.
  platform::NotificationCenter::defaultCenter().post(GetParam().notification);

  const auto stored = QVUserModel::currentUser();
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->followeeCount, GetParam().after);
  // The counter update must not drop the token kept in the credential store.
  EXPECT_EQ(stored->token, QString("t"));
  ASSERT_TRUE(processEventsUntil([&] { return notifications.received().size() == 1; }));
}

INSTANTIATE_TEST_SUITE_P(Notifications, FolloweeCounterTest,
                         ::testing::Values(CounterCase{"Follow", QVNotificationsFollowUser, 3, 4},
                                           CounterCase{"Unfollow", QVNotificationsUnFollowUser, 3, 2},
                                           CounterCase{"UnfollowAtZero", QVNotificationsUnFollowUser, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserStoreTest, CounterUpkeepWithoutUserDoesNothing) {
  SaveNotifications notifications;
  // With no user, neither notification may create one or save anything.
  for (const char* name : {QVNotificationsFollowUser, QVNotificationsUnFollowUser}) {
    platform::NotificationCenter::defaultCenter().post(name);
  }
  settle();
  EXPECT_EQ(QVUserModel::currentUser(), nullptr);
  EXPECT_TRUE(notifications.received().empty());
}

TEST_F(UserStoreTest, UnreachableCredentialStoreMeansNoToken) {
  platform::CredentialStore::setShared(std::make_shared<UnreachableCredentialStore>());
  SaveNotifications notifications;
  QVUserModel::saveCurrentUser(
      makeUser({{"_id", "u1"}, {"nickname", "n"}, {"token", "t"}, {"expire", now() + 86400}}));
  // The refused token is forgotten by the time the save is announced.
  waitForStored(notifications, 1);
  const auto stored = QVUserModel::currentUser();
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->nickname, QString("n"));
  EXPECT_EQ(stored->token, std::nullopt);
  EXPECT_EQ(QVUserModel::loginState(), QVUserModel::LoginStateSignedOut);
  // The quoted form is checked because a bare t also appears in other text, such as key names.
  EXPECT_FALSE(platform::UserDefaults::value(kStoreKey).toString().contains("\"t\""));
}

// The desktop keychain when a Secret Service answers; otherwise it must act
// as a store that holds nothing.
TEST_F(UserStoreTest, SystemKeychainKeepsTheTokenWhenItAnswers) {
  // A service name per process keeps this test's keychain entries apart from others.
  const QString service = QStringLiteral("TunoraTest-%1").arg(QCoreApplication::applicationPid());
  auto keychain = std::make_shared<platform::KeychainCredentialStore>(service);
  // The probe decides which outcome to expect. The probe entry is removed before the store is
  // used.
  const bool answers = keychain->write(QStringLiteral("probe"), QStringLiteral("probe")) &&
                       keychain->read(QStringLiteral("probe")) == QStringLiteral("probe");
  keychain->remove(QStringLiteral("probe"));
  platform::CredentialStore::setShared(keychain);

  SaveNotifications notifications;
  QVUserModel::saveCurrentUser(
      makeUser({{"_id", "u1"}, {"token", "keychain-token"}, {"expire", now() + 86400}}));
  waitForStored(notifications, 1);
  const auto stored = QVUserModel::currentUser();
  ASSERT_NE(stored, nullptr);
  if (answers) {
    EXPECT_EQ(stored->token, QString("keychain-token"));
    EXPECT_EQ(QVUserModel::loginState(), QVUserModel::LoginStateSignedIn);
  } else {
    EXPECT_EQ(stored->token, std::nullopt);
    EXPECT_EQ(QVUserModel::loginState(), QVUserModel::LoginStateSignedOut);
  }
  QVUserModel::removeCurrentUser();
  // Cumulative count: the save and then the removal. After the removal the token is gone from the
  // keychain too.
  waitForStored(notifications, 2);
  EXPECT_EQ(keychain->read(QStringLiteral("QVUser.token")), std::nullopt);
}

// Signing in and out again and again, from the main thread and from request
// threads, against the desktop keychain: the main thread never waits for
// the keychain, and every change reaches it in order.
TEST(SignedInUserOnTheKeychain, SignsInAndOutAHundredTimesWithoutTheMainThreadWaiting) {
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
    GTEST_SKIP() << "no session bus: run through scripts/test, which starts a Secret Service";
  // A fresh service per run, so entries left by an earlier run cannot match.
  const QString service = "tunora-test-" + QUuid::createUuid().toString(QUuid::Id128);
  auto keychain = std::make_shared<platform::KeychainCredentialStore>(service);
  ASSERT_TRUE(keychain->write(QStringLiteral("probe"), QStringLiteral("probe")))
      << "the keychain must answer";
  // The gate wraps the real keychain and is installed while still open, so the sign-out below
  // completes normally.
  auto gated = std::make_shared<GatedCredentialStore>(keychain);
  platform::CredentialStore::setShared(gated);
  signOutAndWait();

  // While the gate is shut the keychain is out of reach: a main thread that
  // waited for it would stand still until the gate opens by itself.
  gated->setOpen(false);
  SaveNotifications notifications;
  constexpr int kCycles = 100;
  // Runs 0..kCycles inclusive: 101 sign-ins and 100 sign-outs.
  for (int cycle = 0; cycle <= kCycles; ++cycle) {
    const QString token = QStringLiteral("token-%1").arg(cycle);
    const auto user = makeUser(
        {{"_id", "u" + std::to_string(cycle)}, {"token", token.toStdString()}, {"expire", now() + 86400}});
    // The sign-in answer arrives on a request thread or, after the profile
    // form, on the main thread.
    if (cycle % 2 == 1) {
      // join() so the save has returned before the state is checked on this thread.
      std::thread([user] { QVUserModel::saveCurrentUser(user); }).join();
    } else {
      QVUserModel::saveCurrentUser(user);
    }
    // The state and token are already right while every keychain call waits at the gate, so the
    // main thread answers from memory.
    ASSERT_EQ(QVUserModel::loginState(), QVUserModel::LoginStateSignedIn) << cycle;
    ASSERT_EQ(QVUserModel::currentUser()->token, token) << cycle;
    if (cycle == kCycles) break;  // signed in again at the end
    QVUserModel::removeCurrentUser();
    ASSERT_EQ(QVUserModel::currentUser(), nullptr) << cycle;
  }
  // Had any call waited the full 20 seconds at the shut gate, the gate would have opened itself.
  EXPECT_FALSE(gated->openedByItself()) << "the main thread waited for the keychain";
  EXPECT_TRUE(notifications.received().empty()) << "a change is announced once it is stored";

  int frames = 0;
  // The timer ticks every 16 ms, but only while events are processed, so a count above zero shows
  // the loop kept running during the drain.
  QTimer frameTimer;
  QObject::connect(&frameTimer, &QTimer::timeout, [&] { ++frames; });
  frameTimer.start(16);
  gated->setOpen(true);
  // 2 × 100 + 1 = 201: one notification per sign-in and one per sign-out.
  const std::size_t changes = 2 * kCycles + 1;
  ASSERT_TRUE(processEventsUntil([&] { return notifications.received().size() == changes; }, 60000));
  EXPECT_GT(frames, 0) << "the main thread went on with its events while the keychain worked";

  const auto received = notifications.received();
  // Even indices are sign-ins of user index/2, and odd ones the removals after them. For example,
  // index 4 is u2 and index 5 its sign-out.
  for (std::size_t index = 0; index < changes; ++index) {
    EXPECT_TRUE(received[index].onMainThread) << index;
    if (index % 2 == 1) {
      EXPECT_FALSE(received[index].hadObject) << index;
      continue;
    }
    ASSERT_NE(received[index].user, nullptr) << index;
    EXPECT_EQ(received[index].user->_id, QString("u%1").arg(index / 2)) << "in the order made";
  }
  // A new store object on the same service reads the keychain directly, past the gate.
  EXPECT_EQ(platform::KeychainCredentialStore(service).read(QStringLiteral("QVUser.token")),
            QStringLiteral("token-%1").arg(kCycles))
      << "the last sign-in is what the keychain keeps";

  signOutAndWait();
  keychain->remove(QStringLiteral("probe"));
  // Puts an in-memory store back, so nothing after this test talks to the keychain.
  platform::CredentialStore::setShared(std::make_shared<platform::InMemoryCredentialStore>());
}

}  // namespace
