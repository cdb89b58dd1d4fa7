// Sign-in by SMS code, sessions, profiles, follows and notices.

#include "ServerHarness.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace tunora::test {
namespace {

// A number with no account in the seed, so signing in with it creates an account and `isNew` is
// true.
constexpr const char* kNewMobile = "13912345678";

// Each test gets its own server over a fresh copy of the seed. `server` is declared before
// `client` so that it is built first, since members are initialised in declaration order and
// `client` needs the server's port.
class AccountsTest : public ::testing::Test {
 protected:
  TestServer server;
  ApiClient client = server.client();
};

TEST_F(AccountsTest, CodeSignInMakesANewAccountWithALongSession) {
  const Answer code = client.post("common/vcode", {{"code", "86"}, {"mobile", kNewMobile}, {"time", "1"}});
  ASSERT_EQ(code.code(), 0);
  // 60 is the countdown before the same number may ask again.
  EXPECT_EQ(code.result()["seconds"], 60);
  const auto sent = server.codeFor(std::string("+86 ") + kNewMobile);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->size(), 6u);
  // The code only reaches the test through the `deliverCode` hook that `TestServer` installs.
  EXPECT_EQ(code.body.dump().find(*sent), std::string::npos) << "the code never travels in an answer";

  const Answer verified = client.post(
      "common/verify_vcode",
      {{"code", "86"}, {"mobile", kNewMobile}, {"vcode", *sent}, {"token", code.result()["token"]}});
  ASSERT_EQ(verified.code(), 0) << verified.body.dump();
  const std::string verifyToken = verified.result()["token"];

  const Answer login = client.post("user/login", {{"mobile", kNewMobile}, {"token", verifyToken}});
  ASSERT_EQ(login.code(), 0) << login.body.dump();
  EXPECT_EQ(login.result()["isNew"], true);
  const auto& user = login.result()["user"];
  const std::string token = user["token"];
  EXPECT_GE(token.size(), 32u) << "at least 128 bits";
  // The session must end more than eight hours and one minute from now.
  EXPECT_GT(user["expire"].get<double>(), QDateTime::currentSecsSinceEpoch() + 8 * 3600 + 60);
  // The same verify token used a second time is refused with 401.
  EXPECT_EQ(client.post("user/login", {{"mobile", kNewMobile}, {"token", verifyToken}}).code(), 401)
      << "a verify token is good for one sign-in";

  client.signIn(user["_id"], token);
  const Answer self = client.get("user/" + user["_id"].get<std::string>());
  ASSERT_EQ(self.code(), 0);
  // Reading one's own profile with the session gives its `expire` and `noticeCount`, but never the
  // token.
  EXPECT_EQ(self.result()["expire"], user["expire"]) << "the own user carries the session's end";
  EXPECT_EQ(self.result()["isNew"], true);
  EXPECT_EQ(self.result()["noticeCount"], 0);
  EXPECT_FALSE(self.result().contains("token"));
}

TEST_F(AccountsTest, DemoNumberSignsIntoTheSeededAccount) {
  const Answer login = server.signIn(client, server::Seeder::kDemoMobile);
  ASSERT_EQ(login.code(), 0);
  EXPECT_EQ(login.result()["isNew"], false);
  EXPECT_EQ(login.result()["user"]["_id"], server::Seeder::kDemoUserId);
  // These counts come from the seed: three unread notices and two followees for the demo user.
  EXPECT_EQ(login.result()["user"]["noticeCount"], 3);
  EXPECT_EQ(login.result()["user"]["followeeCount"], 2);
}

TEST_F(AccountsTest, WrongCodesAreCountedAndLimited) {
  // No "code" field is sent, yet the code arrives under "+86 ", so a missing calling code means
  // 86.
  const Answer code = client.post("common/vcode", {{"mobile", kNewMobile}});
  const std::string token = code.result()["token"];
  const std::string right = *server.codeFor(std::string("+86 ") + kNewMobile);
  // Picks a wrong code that can never equal the right one.
  const std::string wrong = right == "000000" ? "111111" : "000000";
  for (int attempt = 0; attempt < 5; ++attempt) {
    const Answer answer =
        client.post("common/verify_vcode", {{"mobile", kNewMobile}, {"vcode", wrong}, {"token", token}});
    EXPECT_EQ(answer.message(), "验证码错误");
  }
  const Answer blocked =
      client.post("common/verify_vcode", {{"mobile", kNewMobile}, {"vcode", right}, {"token", token}});
  // The five wrong tries lock the code token, so the right code is then refused with 429.
  EXPECT_EQ(blocked.code(), 429) << "after five wrong tries even the right code is refused";
}

TEST_F(AccountsTest, CodeChecksAreBoundToTheirNumber) {
  const Answer code = client.post("common/vcode", {{"mobile", kNewMobile}});
  const std::string sent = *server.codeFor(std::string("+86 ") + kNewMobile);
  EXPECT_EQ(client
                .post("common/verify_vcode",
                      {{"mobile", "13900000001"}, {"vcode", sent}, {"token", code.result()["token"]}})
                .code(),
            422)
      << "the code of one number does not sign in another";
  // Without the token from `common/vcode`, the check is refused before the code is looked at.
  EXPECT_EQ(client.post("common/verify_vcode", {{"mobile", kNewMobile}, {"vcode", sent}}).message(),
            "请先获取验证码");
  const Answer verified = client.post(
      "common/verify_vcode", {{"mobile", kNewMobile}, {"vcode", sent}, {"token", code.result()["token"]}});
  ASSERT_EQ(verified.code(), 0);
  EXPECT_EQ(
      client.post("user/login", {{"mobile", "13900000001"}, {"token", verified.result()["token"]}}).code(),
      401)
      << "login must name the number that was checked";
  // This is still inside the 60-second countdown of the code asked for at the start of the test.
  EXPECT_EQ(client.post("common/vcode", {{"mobile", kNewMobile}}).code(), 429)
      << "no second code within the countdown";
  // With no calling code the number is taken as +86, and "12345" fails that form with 422. With
  // code 1 only digits are required, so the same text is accepted.
  EXPECT_EQ(client.post("common/vcode", {{"mobile", "12345"}}).code(), 422) << "not a mainland number";
  EXPECT_EQ(client.post("common/vcode", {{"code", "1"}, {"mobile", "12345"}}).code(), 0)
      << "other countries: digits";
}

TEST(AccountsExpiryTest, ExpiredCodesAndSessionsAreRefused) {
  // Lifetimes well inside the window a request's signed time may differ by,
  // so that moving the clock past them leaves signatures valid.
  TestServer server([](server::ServiceSettings& settings) {
    settings.vcodeLifetime = 60;
    settings.sessionLifetime = 300;
  });
  ApiClient client = server.client();
  const Answer code = client.post("common/vcode", {{"mobile", kNewMobile}});
  // 61 seconds is one past the 60-second code lifetime.
  server.advanceClock(61);
  const Answer late =
      client.post("common/verify_vcode", {{"mobile", kNewMobile},
                                          {"vcode", *server.codeFor(std::string("+86 ") + kNewMobile)},
                                          {"token", code.result()["token"]}});
  EXPECT_EQ(late.message(), "验证码已过期，请重新获取");

  // A different number, so the earlier code's countdown does not block this sign-in. The session
  // starts at the already advanced clock.
  const Answer login = server.signIn(client, "13800000000");
  ASSERT_EQ(login.code(), 0);
  EXPECT_EQ(client.post("user/user02/follow").code(), 0);
  // 280 seconds into the 300-second session, so the session is still valid.
  server.advanceClock(280);
  EXPECT_EQ(client.post("user/user02/unfollow").code(), 0) << "the session still runs";
  // The session is now 310 seconds old, past its end.
  server.advanceClock(30);
  const Answer ended = client.post("user/user02/follow");
  EXPECT_EQ(ended.code(), 401);
  EXPECT_EQ(ended.message(), "登录已失效，请重新登录") << "the session ended at its expire";
}

TEST_F(AccountsTest, SessionsBelongToTheirDevice) {
  // The same user id and token signed from another device key.
  const Answer login = server.signIn(client, server::Seeder::kDemoMobile);
  ASSERT_EQ(login.code(), 0);
  ApiClient other = server.client("device-B");
  // The same user id and token, but the user signature is computed with device-B's key.
  other.signIn(server::Seeder::kDemoUserId, login.result()["user"]["token"]);
  EXPECT_EQ(other.post("song/song02/vote").code(), 401);
  EXPECT_EQ(client.post("song/song02/vote").code(), 0);
}

TEST_F(AccountsTest, ProfileEditsOnlyTheRequestersOwnProfile) {
  ASSERT_EQ(server.signIn(client, server::Seeder::kDemoMobile).code(), 0);
  // user02's profile cannot be edited by user01: the answer is 403.
  EXPECT_EQ(client.put("user/user02", {{"nickname", "改名"}}).code(), 403);
  EXPECT_EQ(client.get("user/user02").result()["nickname"], "山风") << "nothing changed";

  const Answer edited = client.put("user/user01", {{"nickname", "新名字abc"}, {"gender", "1"}});
  ASSERT_EQ(edited.code(), 0) << edited.body.dump();
  EXPECT_EQ(edited.result()["nickname"], "新名字abc");
  EXPECT_EQ(edited.result()["gender"], 1);
  // Only the own-user form of a profile carries `expire`, so a value above 0 shows the answer is
  // that form.
  EXPECT_GT(edited.result()["expire"].get<double>(), 0) << "the answer is saved as the signed-in user";

  struct Refusal {
    Params params;
    const char* why;
  };
  // Each of these must be refused with 422 and must change nothing.
  for (const Refusal& refusal :
       {Refusal{{{"nickname", std::string(17, 'a')}}, "longer than 16"},
        Refusal{{{"nickname", "a b"}}, "a space"}, Refusal{{{"nickname", "名字!"}}, "punctuation"},
        Refusal{{{"gender", "3"}}, "no such gender"},
        Refusal{{{"avatarPath", "seed/avatar/user02.jpg"}}, "someone else's picture"}}) {
    SCOPED_TRACE(refusal.why);
    EXPECT_EQ(client.put("user/user01", refusal.params).code(), 422);
  }
  // The name from the accepted edit survived all five refusals.
  EXPECT_EQ(client.get("user/user01").result()["nickname"], "新名字abc");
}

TEST_F(AccountsTest, FollowsKeepBothCountsAndAreIdempotent) {
  ASSERT_EQ(server.signIn(client, server::Seeder::kDemoMobile).code(), 0);
  // Gives (followeeCount, followerCount) of a user as the signed-in viewer reads it.
  const auto counts = [this](const char* id) {
    const auto user = client.get(std::string("user/") + id).result();
    return std::pair{user["followeeCount"].get<int>(), user["followerCount"].get<int>()};
  };
  const auto before = counts("user08");
  const auto selfBefore = counts("user01");
  // Following twice must raise each count only once: one more follower for user08 and one more
  // followee for user01.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(client.post("user/user08/follow").code(), 0);
  EXPECT_EQ(counts("user08").second, before.second + 1);
  EXPECT_EQ(counts("user01").first, selfBefore.first + 1);
  EXPECT_EQ(client.get("user/user08").result()["hasFollowed"], true);
  const auto followers = client.get("user/user08/follower").result();
  EXPECT_EQ(followers.front()["_id"], "user01") << "newest first";

  // Unfollowing twice returns both counts exactly to their values before the follows.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(client.post("user/user08/unfollow").code(), 0);
  EXPECT_EQ(counts("user08"), before);
  EXPECT_EQ(client.post("user/user01/follow").code(), 422) << "no following oneself";
  EXPECT_EQ(client.post("user/nobody/follow").code(), 404);
  client.signOut();
  EXPECT_EQ(client.post("user/user08/follow").code(), 401);
}

TEST_F(AccountsTest, FollowListsMarkWhomTheViewerFollows) {
  ASSERT_EQ(server.signIn(client, server::Seeder::kDemoMobile).code(), 0);
  const Answer followees = client.get("user/user01/followee", {{"orderBy", "createTime DESC"}});
  // The demo user follows two seeded users, and since the viewer is that same user, each entry
  // must show `hasFollowed` as true.
  ASSERT_EQ(followees.result().size(), 2u);
  for (const auto& user : followees.result()) EXPECT_EQ(user["hasFollowed"], true);
  EXPECT_EQ(client.get("user/nobody/follower").code(), 404);
}

TEST_F(AccountsTest, NoticesAreTheReceiversOwn) {
  ASSERT_EQ(server.signIn(client, server::Seeder::kDemoMobile).code(), 0);
  const Answer notices = client.get("notification", {{"orderBy", "createTime DESC"}});
  // Five notices, three of them unread, which matches the `noticeCount` of 3 in the seed.
  ASSERT_EQ(notices.result().size(), 5u);
  EXPECT_GE(notices.result()[0]["createTime"].get<double>(), notices.result()[1]["createTime"].get<double>());
  // Takes the id of the first unread notice. There are three unread notices, so the id is never
  // empty here.
  const std::string unread = [&] {
    for (const auto& notice : notices.result()) {
      if (!notice["hasRead"].get<bool>()) return notice["_id"].get<std::string>();
    }
    return std::string();
  }();
  EXPECT_EQ(client.post("notification/" + unread + "/read").code(), 0);
  // Reading one of the three unread notices leaves two.
  EXPECT_EQ(client.get("user/user01").result()["noticeCount"], 2);

  ApiClient stranger = server.client("device-C");
  ASSERT_EQ(server.signIn(stranger, kNewMobile).code(), 0);
  EXPECT_TRUE(stranger.get("notification").result().empty());
  // The notice exists but belongs to the demo user, so the stranger gets 403, not 404.
  EXPECT_EQ(stranger.post("notification/" + unread + "/read").code(), 403);
  EXPECT_EQ(stranger.post("notification/nonotice/read").code(), 404);

  const Answer all = client.post("notification/read_all");
  EXPECT_EQ(all.result()["success"], true);
  EXPECT_EQ(client.get("user/user01").result()["noticeCount"], 0);
}

TEST_F(AccountsTest, FollowAndVoteLeaveNoticesForTheirTarget) {
  ASSERT_EQ(server.signIn(client, kNewMobile).code(), 0);
  // The id is read back from the `Api-User-Id` header that `signIn` put on the client. The
  // nickname is set before the follow so that the follow notice shows 新人.
  ASSERT_EQ(client.put("user/" + client.headers().find("Api-User-Id")->second, {{"nickname", "新人"}}).code(),
            0);
  EXPECT_EQ(client.post("user/user01/follow").code(), 0);
  EXPECT_EQ(client.post("song/song01/vote").code(), 0);  // song01 belongs to user01

  ApiClient demo = server.client("device-D");
  ASSERT_EQ(server.signIn(demo, server::Seeder::kDemoMobile).code(), 0);
  const auto notices = demo.get("notification").result();
  ASSERT_GE(notices.size(), 2u);
  // Newest first: the vote notice (index 0) comes before the earlier follow notice (index 1).
  EXPECT_EQ(notices[0]["url"], "/song/song01");
  EXPECT_EQ(notices[1]["content"], "新人 关注了你");
  EXPECT_EQ(notices[1]["sender"]["nickname"], "新人");
}

TEST_F(AccountsTest, TheCallingCodeIsPartOfTheNumber) {
  const std::string mobile = server::Seeder::kDemoMobile;
  const Answer code = client.post("common/vcode", {{"code", "1"}, {"mobile", mobile}, {"time", "1"}});
  ASSERT_EQ(code.code(), 0) << code.body.dump();
  // The code was sent to "+1 " followed by the same digits the demo account uses under +86.
  const auto sent = server.codeFor("+1 " + mobile);
  ASSERT_TRUE(sent);
  const Params check = {{"mobile", mobile}, {"vcode", *sent}, {"token", code.result()["token"]}};
  Params asMainland = check;
  asMainland["code"] = "86";
  EXPECT_EQ(client.post("common/verify_vcode", asMainland).code(), 422)
      << "a code sent to +1 is not one for +86";
  Params asSent = check;
  asSent["code"] = "1";
  const Answer verified = client.post("common/verify_vcode", asSent);
  ASSERT_EQ(verified.code(), 0) << verified.body.dump();
  const Answer login = client.post("user/login", {{"mobile", mobile}, {"token", verified.result()["token"]}});
  ASSERT_EQ(login.code(), 0) << login.body.dump();
  // The same national digits under +1 form a different number, so a new account is created.
  EXPECT_NE(login.result()["user"]["_id"], server::Seeder::kDemoUserId) << "+1 has an account of its own";
  EXPECT_EQ(login.result()["isNew"], true);
}

TEST(AccountsMigrationTest, AccountsStoredByNationalNumberStillSignIn) {
  TestServer server;
  // Rewrites the database while the service is stopped, then starts the service on it again.
  server.restart([](const std::string& dataDir) {
    // The form of the earlier schema: numbers without their calling code.
    SQLite::Database db(dataDir + "/tunora.db", SQLite::OPEN_READWRITE);
    // SQLite's `substr` counts from 1, so starting at 5 drops the four characters "+86 ". For
    // example, "+86 13912345678" becomes "13912345678".
    db.exec("UPDATE users SET mobile = substr(mobile, 5) WHERE mobile LIKE '+86 %'");
    db.exec("ALTER TABLE reports DROP COLUMN source");
    db.exec("ALTER TABLE tune_requests DROP COLUMN source");
    // `user_version` 0 marks the schema as the earlier one when the service starts again.
    db.exec("PRAGMA user_version = 0");
  });
  ApiClient client = server.client();
  const Answer login = server.signIn(client, server::Seeder::kDemoMobile);
  ASSERT_EQ(login.code(), 0) << login.body.dump();
  // The account is still found under its +86 number after the restart.
  EXPECT_EQ(login.result()["user"]["_id"], server::Seeder::kDemoUserId);
  // A report must succeed even though the `source` column was removed from `reports` before the
  // restart.
  EXPECT_EQ(client.post("song/song01/report").code(), 0);
}

}  // namespace
}  // namespace tunora::test
