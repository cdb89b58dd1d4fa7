/*
 * Tests the user requests (QVUserAPI, follow, unfollow) and QVCurrentUserRefresh against a
 * loopback server. signIn registers a user and token with the server and saves it as the current
 * user, so requests carry user headers the server can verify. The tests check how ids are escaped
 * into the path, how answers map to QVUserModel, and that a successful follow or unfollow posts
 * its notification on the main thread and moves the current user's followee count. They also check
 * that a refresh answer arriving after sign-out is ignored. Main-thread work is observed by
 * spinning the event loop.
 */
#include "LoopbackApiServer.h"
#include "RequestWaits.h"
#include "RunRequest.h"
#include "UseLoopbackApi.h"
#include "model/QVUserModel.h"
#include "network/QVCurrentUserRefresh.h"
#include "network/QVRequestGroup.h"
#include "network/QVUserAPI.h"
#include "network/QVUserFollowAPI.h"
#include "network/QVUserUnfollowAPI.h"
#include "platform/CredentialStore.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using nlohmann::json;
using tunora::test::ApiReply;
using tunora::test::LoopbackApiServer;
using tunora::test::runRequest;
using tunora::test::UseLoopbackApi;

// Processes events in 10 ms slices for up to 5 seconds, then checks once more, so a condition that
// turns true at the very end still counts.
bool processEventsUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// Counts posts of one notification and where they arrived.
class NotificationCount {
 public:
  // The counters are atomic because the notification may be posted on any thread.
  explicit NotificationCount(const char* name)
      : observation_(platform::NotificationCenter::defaultCenter().addObserver(
            name, [this](const platform::Notification& notification) {
              ++count_;
              onMainThread_ = platform::isMainThread();
              hadObject_ = notification.object.has_value();
            })) {}
  int count() const { return count_; }
  bool onMainThread() const { return onMainThread_; }
  bool hadObject() const { return hadObject_; }

 private:
  std::atomic<int> count_{0};
  std::atomic<bool> onMainThread_{false};
  std::atomic<bool> hadObject_{false};
  // observation_ is declared last, so it is destroyed before the counters its callback writes.
  platform::NotificationCenter::Observation observation_;
};

class UserRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::CredentialStore::setShared(std::make_shared<platform::InMemoryCredentialStore>());
    QVUserModel::removeCurrentUser();
  }
  void TearDown() override { QCoreApplication::processEvents(); }

  // Signs in a user the server knows, following `followeeCount` users.
  void signIn(quint64 followeeCount) {
    server.addUser("me", "my-token");
    // The expiry is one day after the current time in seconds.
    const double expire = static_cast<double>(QDateTime::currentSecsSinceEpoch()) + 86400;
    QVUserModel::saveCurrentUser(QVModelFromJSON<QVUserModel>(
        {{"_id", "me"}, {"token", "my-token"}, {"expire", expire}, {"followeeCount", followeeCount}}));
  }

  LoopbackApiServer server;
  UseLoopbackApi useServer{server};
};

// A followerCount sent as the string "12" still maps to 12, and the nested avatar object maps to
// its own model.
TEST_F(UserRequestTest, UserRequestMapsTheAnsweredUser) {
  signIn(0);
  server.reply("GET", "user/u1",
               ApiReply::envelope({{"_id", "u1"},
                                   {"nickname", "小红"},
                                   {"followerCount", "12"},
                                   {"avatar", {{"_id", "a1"}, {"url", "http://img.test/a1.png"}}}}));
  auto api = std::make_shared<QVUserAPI>();
  api->_id = "u1";
  const auto outcome = runRequest(api);

  ASSERT_EQ(server.receivedCount(), 1u);
  const auto request = server.received().front();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.path, "user/u1");
  EXPECT_TRUE(request.signatureValid);
  EXPECT_TRUE(request.hasUserHeaders);
  EXPECT_TRUE(request.userSignatureValid) << "the token from the credential store signs the request";

  ASSERT_TRUE(outcome.completion);
  const auto user = outcome.completion->object<QVUserModel>();
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->_id, QString("u1"));
  EXPECT_EQ(user->nickname, QString("小红"));
  EXPECT_EQ(user->followerCount, 12u);
  ASSERT_NE(user->avatar, nullptr);
  EXPECT_EQ(user->avatar->url, QString("http://img.test/a1.png"));
}

TEST_F(UserRequestTest, UserThatCannotBeMappedIsASuccessWithoutValue) {
  // An object where the nickname text belongs cannot be mapped, which gives a completion with no
  // value rather than an error.
  server.reply("GET", "user/u1", ApiReply::envelope({{"_id", "u1"}, {"nickname", {{"first", "A"}}}}));
  auto api = std::make_shared<QVUserAPI>();
  api->_id = "u1";
  const auto outcome = runRequest(api);
  ASSERT_TRUE(outcome.completion);
  EXPECT_TRUE(outcome.completion->isNone());
  EXPECT_FALSE(outcome.error);
}

// The signed-in user afresh from the service: its counts, with the stored
// session kept; an answer that comes after signing out signs nobody in.
TEST_F(UserRequestTest, ARefreshedUserKeepsTheSessionAndALateOneSignsNobodyIn) {
  // The first refresh takes songCount 4 from the service but keeps the stored token and expiry.
  // The second answer is held until after sign-out, and once released it must not bring a current
  // user back.
  signIn(0);
  const double expire = QVUserModel::currentUser()->expire;
  server.reply("GET", "user/me", ApiReply::envelope({{"_id", "me"}, {"songCount", 4}}));
  QVRequestGroup requests;
  QVCurrentUserRefresh::send(requests);
  ASSERT_TRUE(processEventsUntil([] {
    const auto user = QVUserModel::currentUser();
    return user && user->songCount == 4;
  }));
  EXPECT_EQ(QVUserModel::currentUser()->token, "my-token");
  EXPECT_EQ(QVUserModel::currentUser()->expire, expire);

  tunora::test::HeldReply late(ApiReply::envelope({{"_id", "me"}, {"songCount", 5}}));
  server.reply("GET", "user/me", late.responder());
  QVCurrentUserRefresh::send(requests);
  ASSERT_TRUE(server.waitForRequests(2));
  QVUserModel::removeCurrentUser();
  late.release();
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  EXPECT_EQ(QVUserModel::currentUser(), nullptr);
}

template <class API>
std::shared_ptr<QVBaseAPI> relationRequest(const QString& id) {
  auto api = std::make_shared<API>();
  api->_id = id;
  return api;
}

struct PathCase {
  const char* name;
  std::optional<QString> id;
  QString userPath;
};

void PrintTo(const PathCase& param, std::ostream* out) { *out << param.name; }

class UserPathTest : public ::testing::TestWithParam<PathCase> {};

// "/" becomes %2F; a lone "." or ".." is fully encoded; "..." is left as it is; space, "?" and "#"
// are encoded; no id gives "user/". The follow and unfollow paths add their action after the same
// segment.
TEST_P(UserPathTest, IdIsEscapedIntoOnePathSegment) {
  QVUserAPI user;
  QVUserFollowAPI follow;
  QVUserUnfollowAPI unfollow;
  user._id = follow._id = unfollow._id = GetParam().id;
  EXPECT_EQ(user.apiPath(), GetParam().userPath);
  EXPECT_EQ(follow.apiPath(), GetParam().userPath + "/follow");
  EXPECT_EQ(unfollow.apiPath(), GetParam().userPath + "/unfollow");
}

INSTANTIATE_TEST_SUITE_P(Ids, UserPathTest,
                         ::testing::Values(PathCase{"PlainId", "5a1b2c", "user/5a1b2c"},
                                           PathCase{"Slashes", "../admin", "user/..%2Fadmin"},
                                           PathCase{"DotDot", "..", "user/%2E%2E"},
                                           PathCase{"Dot", ".", "user/%2E"},
                                           PathCase{"MoreDotsAreAName", "...", "user/..."},
                                           PathCase{"QueryAndSpace", "a b?c#d", "user/a%20b%3Fc%23d"},
                                           PathCase{"NoId", std::nullopt, "user/"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserRequestTest, IdWithDotSegmentsReachesTheServerUnresolved) {
  // Routes are also set for the paths the dot segments would resolve to, so a resolved request
  // would still be answered and counted, and the path check below would catch it.
  server.reply("GET", "admin", ApiReply::envelope({{"_id", "admin"}}));
  server.reply("POST", "follow", ApiReply::envelope({{"success", true}}));
  server.reply("POST", "user/follow", ApiReply::envelope({{"success", true}}));
  struct Case {
    std::shared_ptr<QVBaseAPI> api;
    std::string path;  // as the server decodes it
  };
  for (const Case& c : {Case{relationRequest<QVUserAPI>("../admin"), "user/../admin"},
                        Case{relationRequest<QVUserFollowAPI>(".."), "user/../follow"},
                        Case{relationRequest<QVUserFollowAPI>("."), "user/./follow"}}) {
    const std::size_t before = server.receivedCount();
    runRequest(c.api);
    ASSERT_EQ(server.receivedCount(), before + 1) << c.path;
    EXPECT_EQ(server.received().back().path, c.path);
  }
}

struct RelationCase {
  const char* name;
  std::function<std::shared_ptr<QVBaseAPI>(const QString& id)> make;
  const char* action;
  const char* notification;
  quint64 followeesBefore;
  quint64 followeesAfter;
};

void PrintTo(const RelationCase& param, std::ostream* out) { *out << param.name; }

class RelationRequestTest : public UserRequestTest, public ::testing::WithParamInterface<RelationCase> {};

// Follow moves the count from 2 to 3 and unfollow from 2 to 1. The notification is posted once, on
// the main thread, with no object, and the answer is not mapped.
TEST_P(RelationRequestTest, SuccessPostsOnTheMainThreadAndMovesTheFolloweeCount) {
  signIn(GetParam().followeesBefore);
  NotificationCount posted(GetParam().notification);
  server.reply("POST", std::string("user/u2/") + GetParam().action, ApiReply::envelope({{"success", true}}));

  const auto outcome = runRequest(GetParam().make("u2"));

  ASSERT_EQ(server.receivedCount(), 1u);
  const auto request = server.received().front();
  EXPECT_EQ(request.method, "POST");
  EXPECT_TRUE(request.userSignatureValid);
  ASSERT_TRUE(outcome.completion);
  EXPECT_TRUE(outcome.completion->isNone()) << "no result class: the result is not mapped";

  ASSERT_TRUE(processEventsUntil([&] { return posted.count() == 1; }));
  EXPECT_TRUE(posted.onMainThread());
  EXPECT_FALSE(posted.hadObject());
  EXPECT_EQ(QVUserModel::currentUser()->followeeCount, GetParam().followeesAfter);
}

TEST_P(RelationRequestTest, FailurePostsNothing) {
  signIn(GetParam().followeesBefore);
  NotificationCount posted(GetParam().notification);
  // A 403 envelope failure with its message reaches the error handler. No notification is posted
  // and the followee count stays as it was.
  server.reply("POST", std::string("user/u2/") + GetParam().action,
               ApiReply::envelope(nullptr, 403, std::string("不能关注自己")));

  const auto outcome = runRequest(GetParam().make("u2"));

  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code, 403);
  EXPECT_EQ(outcome.error->description(), QString("不能关注自己"));
  EXPECT_FALSE(outcome.completion);
  // Let anything wrongly queued on the main thread run before looking.
  bool drained = false;
  // The marker is queued behind any work already posted to the main thread, so once it has run,
  // that earlier work has run too.
  platform::dispatchMain([&] { drained = true; });
  ASSERT_TRUE(processEventsUntil([&] { return drained; }));
  EXPECT_EQ(posted.count(), 0);
  EXPECT_EQ(QVUserModel::currentUser()->followeeCount, GetParam().followeesBefore);
}

INSTANTIATE_TEST_SUITE_P(Requests, RelationRequestTest,
                         ::testing::Values(RelationCase{"Follow", relationRequest<QVUserFollowAPI>, "follow",
                                                        QVNotificationsFollowUser, 2, 3},
                                           RelationCase{"Unfollow", relationRequest<QVUserUnfollowAPI>,
                                                        "unfollow", QVNotificationsUnFollowUser, 2, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
