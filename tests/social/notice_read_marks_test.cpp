// Read marks without the notice list, against the loopback API server.

#include "LoopbackApiServer.h"
#include "MainQueue.h"
#include "RequestWaits.h"
#include "UseLoopbackApi.h"
#include "model/QVUserModel.h"
#include "platform/CredentialStore.h"
#include "social/QVNoticeReadMarks.h"
#include "social/QVNotificationModel.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

using tunora::test::ApiReply;
using tunora::test::HeldReply;
using tunora::test::LoopbackApiServer;
using tunora::test::UseLoopbackApi;
using tunora::test::waitUntil;
using Outcome = QVNoticeReadMarks::Outcome;
using Notices = std::vector<std::shared_ptr<QVNotificationModel>>;

// Canned service answers shared by the tests: kAllTaken and kAllNotConfirmed differ only in the
// success flag, and kRefused carries status 500 with a message, which the tests expect to end as
// Outcome::Refused.
const ApiReply kReadTaken = ApiReply::envelope({{"_id", "n1"}, {"hasRead", true}});
const ApiReply kAllTaken = ApiReply::envelope({{"success", true}});
const ApiReply kAllNotConfirmed = ApiReply::envelope({{"success", false}});
const ApiReply kRefused = ApiReply::envelope(nullptr, 500, std::string("服务器开小差了"));

// Every test starts from a fresh in-memory credential store, a signed-in user "me" and a notice
// count of 5, so each count change can be read against 5.
class NoticeReadMarksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store is replaced before saving the user, so the saved user lives only in this test's
    // store.
    platform::CredentialStore::setShared(std::make_shared<platform::InMemoryCredentialStore>());
    auto user = std::make_shared<QVUserModel>();
    user->_id = QStringLiteral("me");
    user->token = QStringLiteral("tok-1");
    // The expiry is one day (86400 s) past the current time.
    user->expire = static_cast<double>(QDateTime::currentSecsSinceEpoch() + 86400);
    QVUserModel::saveCurrentUser(user);
    setNoticeCount(5);
    // The loopback server is given the same id and token that the saved user carries.
    server.addUser("me", "tok-1");
  }

  // Only the id and the read flag are set; every other field keeps its default.
  static std::shared_ptr<QVNotificationModel> notice(const QString& id, bool read = false) {
    auto notice = std::make_shared<QVNotificationModel>();
    notice->_id = id;
    notice->hasRead = read;
    return notice;
  }
  // Read back through currentUser each time, so it shows what the marks last saved.
  static quint64 noticeCount() { return QVUserModel::currentUser()->noticeCount; }
  // Saved through saveCurrentUser so the next currentUser call sees it; the looped tests call it
  // per case to reset to 5.
  static void setNoticeCount(quint64 count) {
    auto user = QVUserModel::currentUser();
    user->noticeCount = count;
    QVUserModel::saveCurrentUser(user);
  }
  // The handler appends outcomes in arrival order; tests wait on outcomes.size() to know a mark
  // has settled.
  QVNoticeReadMarks::OutcomeHandler record() {
    return [this](Outcome outcome) { outcomes.push_back(outcome); };
  }

  // useServer is declared after server, so it is built after the server it refers to and destroyed
  // before it.
  LoopbackApiServer server;
  UseLoopbackApi useServer{server};
  std::vector<Outcome> outcomes;
};

// Each case checks the flag right after the call, then the settled state: "taken" keeps hasRead
// true and lowers 5 to 4, while a 500 or a body that is not JSON gives Refused, sets hasRead back
// to false and leaves 5.
TEST_F(NoticeReadMarksTest, ANoticeShowsReadAtOnceAndStaysSoOnlyWhenTheServiceTakesIt) {
  struct Case {
    const char* name;
    ApiReply reply;
    Outcome outcome;
    bool readAfter;
    quint64 countAfter;
  };
  const Case cases[] = {
      {"taken: the count drops by one", kReadTaken, Outcome::Taken, true, 4},
      {"refused: unread again", kRefused, Outcome::Refused, false, 5},
      {"no answer: unread again", ApiReply::raw("not json"), Outcome::Refused, false, 5},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Reset per case because outcomes and the saved count carry over between iterations of one
    // test.
    outcomes.clear();
    setNoticeCount(5);
    server.reply("POST", "notification/n1/read", test.reply);
    const auto shown = notice("n1");
    // markRead returns true here for an unread notice, and the next check shows the flag is
    // already set before any answer.
    ASSERT_TRUE(QVNoticeReadMarks::markRead(shown, record()));
    EXPECT_TRUE(shown->hasRead) << "at once";
    // Without this wait the checks below could run before the answer is handled.
    ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 1; }));
    EXPECT_EQ(outcomes[0], test.outcome);
    EXPECT_EQ(shown->hasRead, test.readAfter);
    EXPECT_EQ(noticeCount(), test.countAfter);
  }
}

// For a notice already read, markRead returns false; the two waits let any request or queued
// callback land before checking that the server got nothing, no outcome came and the count is
// still 5.
TEST_F(NoticeReadMarksTest, ANoticeShownReadSendsNothing) {
  const auto shown = notice("n1", true);
  EXPECT_FALSE(QVNoticeReadMarks::markRead(shown, record()));
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  ASSERT_TRUE(tunora::test::waitForMainQueue());
  EXPECT_EQ(server.receivedCount(), 0u);
  EXPECT_TRUE(outcomes.empty());
  EXPECT_EQ(noticeCount(), 5u);
}

// markAllRead flips every shown notice at once; a Taken answer keeps them read and sets the count
// to 0, while success false or a 500 gives Refused, sets n1 and n3 back to unread and leaves 5.
TEST_F(NoticeReadMarksTest, AllShowReadAtOnceAndTheCountBecomesZeroOnlyOnSuccess) {
  struct Case {
    const char* name;
    ApiReply reply;
    Outcome outcome;
    bool unreadStayRead;
    quint64 countAfter;
  };
  const Case cases[] = {
      {"success", kAllTaken, Outcome::Taken, true, 0},
      {"not confirmed", kAllNotConfirmed, Outcome::Refused, false, 5},
      {"refused", kRefused, Outcome::Refused, false, 5},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    outcomes.clear();
    setNoticeCount(5);
    server.reply("POST", "notification/read_all", test.reply);
    // n2 starts read so the test can tell a rollback to each notice's own earlier state from a
    // blanket reset to unread.
    const Notices shown{notice("n1"), notice("n2", true), notice("n3")};
    QVNoticeReadMarks::markAllRead(shown, record());
    for (const auto& each : shown) EXPECT_TRUE(each->hasRead) << "at once";
    ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 1; }));
    EXPECT_EQ(outcomes[0], test.outcome);
    EXPECT_EQ(shown[0]->hasRead, test.unreadStayRead);
    EXPECT_TRUE(shown[1]->hasRead) << "read before, read still";
    EXPECT_EQ(shown[2]->hasRead, test.unreadStayRead);
    EXPECT_EQ(noticeCount(), test.countAfter);
  }
}

// A notice covered by its own mark and by "all" at once: read meanwhile, and
// in the end read if either was taken.
TEST_F(NoticeReadMarksTest, ANoticeMarkedTwiceAtOnceIsReadIfEitherMarkWasTaken) {
  struct Case {
    const char* name;
    ApiReply own;
    ApiReply all;
    bool readAfter;
  };
  const Case cases[] = {
      {"its own taken, all refused", kReadTaken, kRefused, true},
      {"its own refused, all taken", kRefused, kAllTaken, true},
      {"both refused", kRefused, kRefused, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    outcomes.clear();
    // The single mark's answer is held so the "all" mark starts and settles while it is still
    // pending.
    HeldReply heldOwn(test.own);
    server.reply("POST", "notification/n1/read", heldOwn.responder());
    server.reply("POST", "notification/read_all", test.all);
    const auto shown = notice("n1");
    const std::size_t before = server.receivedCount();
    ASSERT_TRUE(QVNoticeReadMarks::markRead(shown, record()));
    // Waiting for the first request to arrive makes sure the single mark is in flight before
    // markAllRead runs.
    ASSERT_TRUE(server.waitForRequests(before + 1));
    QVNoticeReadMarks::markAllRead({shown}, record());
    // Only the "all" answer can arrive while the other is held; even a refused "all" must leave
    // the notice read.
    ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 1; }));
    EXPECT_TRUE(shown->hasRead) << "its own mark is still under way";
    heldOwn.release();
    // The second outcome settles the notice: read if either answer was taken, unread only when
    // both were refused.
    ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 2; }));
    EXPECT_EQ(shown->hasRead, test.readAfter);
  }
}

// "已阅" pressed again before the first answer is in: the notices end read
// when either press was taken.
TEST_F(NoticeReadMarksTest, ASecondReadAllWhileOneIsUnderWaySettlesOnWhatTheServiceTook) {
  // The first read_all request is held and will be refused; the counter makes every later one
  // answer kAllTaken at once.
  HeldReply heldFirst(kRefused);
  std::atomic<int> readAlls{0};
  server.reply("POST", "notification/read_all", [&](const tunora::test::ReceivedRequest& request) {
    return ++readAlls == 1 ? heldFirst.responder()(request) : kAllTaken;
  });
  const Notices shown{notice("n1"), notice("n2")};
  QVNoticeReadMarks::markAllRead(shown, record());
  ASSERT_TRUE(server.waitForRequests(1));
  QVNoticeReadMarks::markAllRead(shown, record());
  // The second press is answered first, so outcomes[0] is Taken while the first press is still
  // held.
  ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 1; }));
  EXPECT_EQ(outcomes[0], Outcome::Taken);
  heldFirst.release();
  ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 2; }));
  // The late refusal must not undo the second press: both notices stay read and the count stays 0.
  EXPECT_EQ(outcomes[1], Outcome::Refused);
  for (const auto& each : shown) EXPECT_TRUE(each->hasRead);
  EXPECT_EQ(noticeCount(), 0u);
}

// The list may close, and its notices go, before the answer: the count still
// follows the service.
TEST_F(NoticeReadMarksTest, TheCountFollowsAMarkWhoseListHasGone) {
  // Held so the test can drop its reference to the notice before the answer arrives.
  HeldReply held(kReadTaken);
  server.reply("POST", "notification/n1/read", held.responder());
  auto shown = notice("n1");
  // No handler is passed; the count must still follow the answer.
  ASSERT_TRUE(QVNoticeReadMarks::markRead(shown));
  ASSERT_TRUE(server.waitForRequests(1));
  // Drops the test's own reference to the notice before the answer is released.
  shown.reset();
  held.release();
  // The count goes from 5 to 4; the streamed value shows the count if the wait times out.
  ASSERT_TRUE(waitUntil([&] { return noticeCount() == 4; })) << noticeCount();
  // One request only: the mark is not sent again after the notice is gone.
  EXPECT_EQ(server.receivedCount("notification/n1/read"), 1u);
}

}  // namespace
