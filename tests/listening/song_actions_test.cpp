// What a listener sends about a song, without a page: votes, reports and
// bullet comments against the loopback API server.

#include "LoopbackApiServer.h"
#include "MainQueue.h"
#include "RequestWaits.h"
#include "UseLoopbackApi.h"
#include "listening/QVBulletModel.h"
#include "listening/QVBulletSender.h"
#include "listening/QVSongReport.h"
#include "listening/QVVoteAction.h"
#include "model/QVSongModel.h"
#include "platform/CredentialStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

using tunora::test::ApiReply;
using tunora::test::HeldReply;
using tunora::test::LoopbackApiServer;
using tunora::test::UseLoopbackApi;
using tunora::test::waitUntil;
using Outcome = QVChangeOutcome;

// Any envelope with a result counts as an answer that was taken, for both vote and unvote.
const ApiReply kVoteTaken = ApiReply::envelope({{"_id", "v1"}});
// The report and bullet tests expect this message back as the reason for the refusal.
const ApiReply kRefused = ApiReply::envelope(nullptr, 500, std::string("服务器开小差了"));
// A body that is not JSON; votes treat it as refused, and reports give a network reason instead of
// a message from the service.
const ApiReply kNoAnswer = ApiReply::raw("not json");

class SongActionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts with an empty in-memory credential store and no current user.
    platform::CredentialStore::setShared(std::make_shared<platform::InMemoryCredentialStore>());
    QVUserModel::removeCurrentUser();
  }

  LoopbackApiServer server;
  // Declared after server, so the server is built before this refers to it and is destroyed after
  // it.
  UseLoopbackApi useServer{server};
};

// Votes ----------------------------------------------------------------------

class VoteActionTest : public SongActionTest {
 protected:
  static std::shared_ptr<QVSongModel> song(bool voted, quint64 count) {
    auto song = std::make_shared<QVSongModel>();
    // The id s1 is what sends the requests to "song/s1/vote" and "song/s1/unvote".
    song->_id = QStringLiteral("s1");
    song->hasVoted = voted;
    song->voteCount = count;
    return song;
  }

  // Toggles the song's vote, as the info cell does, and sends it.
  void tap(const std::shared_ptr<QVSongModel>& song) {
    // Outcomes are recorded in the order the answers arrive, which the quick-tap test relies on.
    QVVoteAction::send(QVVoteChange::toggle(song), [this](Outcome outcome) { outcomes.push_back(outcome); });
  }

  std::vector<Outcome> outcomes;
};

TEST_F(VoteActionTest, ShowsTheVoteAtOnceAndKeepsItOnlyWhenTheServiceTakesIt) {
  struct Case {
    const char* name;
    bool voted;
    quint64 count;
    ApiReply reply;
    Outcome outcome;
    bool votedAfter;
    quint64 countAfter;
  };
  // For "vote taken", a song at false,4 shows voted at once and keeps true,5; for the refused
  // cases the song goes back to how it was, and at a count of 0 it stays at 0.
  const Case cases[] = {
      {"vote taken", false, 4, kVoteTaken, Outcome::Taken, true, 5},
      {"vote refused", false, 4, kRefused, Outcome::Refused, false, 4},
      {"unvote taken", true, 5, kVoteTaken, Outcome::Taken, false, 4},
      {"unvote refused", true, 5, kRefused, Outcome::Refused, true, 5},
      {"unvote at 0 refused: back to a vote at 0", true, 0, kRefused, Outcome::Refused, true, 0},
      {"no answer", false, 4, kNoAnswer, Outcome::Refused, false, 4},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    outcomes.clear();
    // A song that is already voted sends an unvote.
    const std::string path = test.voted ? "song/s1/unvote" : "song/s1/vote";
    server.reply("POST", path, test.reply);
    const auto shown = song(test.voted, test.count);
    tap(shown);
    // Checked before any wait: the toggle shows as soon as the tap is made.
    EXPECT_EQ(shown->hasVoted, !test.voted) << "shown before the answer";
    // The requests must have settled before the last received path is read.
    ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
    EXPECT_EQ(server.received().back().path, path);
    // The outcome comes through the callback, which may arrive after the request settles.
    ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 1; }));
    EXPECT_EQ(outcomes[0], test.outcome);
    EXPECT_EQ(shown->hasVoted, test.votedAfter);
    EXPECT_EQ(shown->voteCount, test.countAfter);
  }
}

// A vote and an unvote tapped before either answer is in, answered in either
// order: the song shows the last tap meanwhile, and in the end what the
// service took with its count.
TEST_F(VoteActionTest, QuickTapsSettleOnWhatTheServiceTook) {
  struct Case {
    const char* name;
    bool voteAnsweredFirst;
    ApiReply vote;
    ApiReply unvote;
    bool votedAfter;
    quint64 countAfter;
  };
  // The song starts unvoted at 5, and the vote and unvote are taken in turn: if only the vote is
  // taken the song ends at true,6; otherwise it ends at false,5.
  const Case cases[] = {
      {"both refused, answered in turn", true, kRefused, kRefused, false, 5},
      {"both refused, the unvote answered first", false, kRefused, kRefused, false, 5},
      {"the vote taken, the unvote refused", true, kVoteTaken, kRefused, true, 6},
      {"the vote refused, the unvote taken", false, kRefused, kVoteTaken, false, 5},
      {"both taken", true, kVoteTaken, kVoteTaken, false, 5},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    outcomes.clear();
    // Held answers keep both requests under way until the test releases them.
    HeldReply heldVote(test.vote);
    HeldReply heldUnvote(test.unvote);
    server.reply("POST", "song/s1/vote", heldVote.responder());
    server.reply("POST", "song/s1/unvote", heldUnvote.responder());
    const auto shown = song(false, 5);
    // The server's log keeps earlier cases' requests, so the wait counts from here.
    const std::size_t before = server.receivedCount();
    tap(shown);
    tap(shown);
    // The second tap is sent while the first is still unanswered, not held back until it is
    // answered.
    ASSERT_TRUE(server.waitForRequests(before + 2));
    EXPECT_FALSE(shown->hasVoted);
    // Two taps cancel out on screen: the song shows unvoted at 5 again.
    EXPECT_EQ(shown->voteCount, 5u);

    (test.voteAnsweredFirst ? heldVote : heldUnvote).release();
    ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 1; }));
    EXPECT_FALSE(shown->hasVoted) << "the latest tap shows until the last answer";
    (test.voteAnsweredFirst ? heldUnvote : heldVote).release();
    ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 2; }));
    EXPECT_EQ(shown->hasVoted, test.votedAfter);
    EXPECT_EQ(shown->voteCount, test.countAfter);
  }
}

// The page that voted may close, and its song go, before the answer: the
// vote still reaches the service and its outcome still comes.
TEST_F(VoteActionTest, AVoteOutlivesThePageThatMadeIt) {
  HeldReply held(kRefused);
  server.reply("POST", "song/s1/vote", held.responder());
  auto pageSong = song(false, 2);
  tap(pageSong);
  ASSERT_TRUE(server.waitForRequests(1));
  // Drops the test's reference to the song before the answer comes.
  pageSong.reset();
  held.release();
  ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 1; }));
  EXPECT_EQ(outcomes[0], Outcome::Refused);
  // Exactly one vote reached the service.
  EXPECT_EQ(server.receivedCount("song/s1/vote"), 1u);
}

// Reports ---------------------------------------------------------------------

class SongReportTest : public SongActionTest {
 protected:
  bool report() {
    // Returns whether a report was started.
    return QVSongReport::send("s1", [this](const QVChangeAnswer& answer) { answers.push_back(answer); });
  }
  std::vector<QVChangeAnswer> answers;
};

TEST_F(SongReportTest, TakenOnlyWhenTheServiceSaysSuccess) {
  struct Case {
    const char* name;
    ApiReply reply;
    Outcome outcome;
    QString reason;
  };
  // Only "success": true is taken; success set to false and a null result are refused with no
  // reason, a refusal carries the service's message, and a body that is not JSON gives a network
  // reason.
  const Case cases[] = {
      {"success", ApiReply::envelope({{"success", true}}), Outcome::Taken, ""},
      {"not confirmed", ApiReply::envelope({{"success", false}}), Outcome::Refused, ""},
      {"no result", ApiReply::envelope(nullptr), Outcome::Refused, ""},
      {"refused", kRefused, Outcome::Refused, "服务器开小差了"},
      {"no answer", kNoAnswer, Outcome::Refused, "请检查网络连接"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    answers.clear();
    server.reply("POST", "song/s1/report", test.reply);
    ASSERT_TRUE(report());
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 1; }));
    EXPECT_EQ(answers[0].outcome, test.outcome);
    EXPECT_EQ(answers[0].reason, test.reason);
  }
}

TEST_F(SongReportTest, ASecondReportWhileOneIsUnderWaySendsNothing) {
  HeldReply held(ApiReply::envelope({{"success", true}}));
  server.reply("POST", "song/s1/report", held.responder());
  ASSERT_TRUE(report());
  ASSERT_TRUE(server.waitForRequests(1));
  // Refused while the report for s1 is held.
  EXPECT_FALSE(report());
  // The check for a report under way is made per song id, so s2 still goes.
  EXPECT_TRUE(QVSongReport::send("s2", {})) << "another song's report goes";
  held.release();
  ASSERT_TRUE(waitUntil([&] { return answers.size() == 1; }));
  EXPECT_TRUE(answers[0].taken());
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  // Only the first s1 report reached the service.
  EXPECT_EQ(server.receivedCount("song/s1/report"), 1u);

  EXPECT_TRUE(report()) << "once answered, the song may be reported again";
  ASSERT_TRUE(waitUntil([&] { return answers.size() == 2; }));
}

// Bullet comments -------------------------------------------------------------

class BulletSenderTest : public SongActionTest {
 protected:
  bool send(QVBulletSender& sender, const QString& content) {
    // The time point 12345 is sent along; the result says whether a request was started.
    return sender.send(content, 12345,
                       [this](const QVBulletSender::Outcome& outcome) { outcomes.push_back(outcome); });
  }
  // Each outcome holds either the stored bullet or the reason for a refusal.
  std::vector<QVBulletSender::Outcome> outcomes;
};

TEST_F(BulletSenderTest, SentOnlyWhenTheServiceAnswersWithTheStoredBullet) {
  struct Case {
    const char* name;
    ApiReply reply;
    std::optional<std::string> storedId;  // none for a refusal
    QString reason;
  };
  const Case cases[] = {
      {"stored", ApiReply::envelope({{"_id", "b9"}, {"content", "好听"}, {"timepoint", 12345}}), "b9", ""},
      {"an answer that is not a bullet", ApiReply::envelope(nlohmann::json::array()), std::nullopt, ""},
      {"refused", kRefused, std::nullopt, "服务器开小差了"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    outcomes.clear();
    server.reply("POST", "bullet", test.reply);
    // A new sender for each case, so no earlier send is still under way.
    QVBulletSender sender("s1");
    ASSERT_TRUE(send(sender, "好听"));
    ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 1; }));
    const auto sent = server.received().back();
    EXPECT_EQ(sent.param("songId"), "s1");
    EXPECT_EQ(sent.param("content"), "好听");
    // The time point is sent as the decimal string of the number given.
    EXPECT_EQ(sent.param("timepoint"), "12345");
    if (test.storedId) {
      const auto* bullet = std::get_if<std::shared_ptr<QVBulletModel>>(&outcomes[0]);
      ASSERT_NE(bullet, nullptr);
      EXPECT_EQ((*bullet)->_id, QString::fromStdString(*test.storedId));
    } else {
      const auto* reason = std::get_if<QString>(&outcomes[0]);
      ASSERT_NE(reason, nullptr);
      EXPECT_EQ(*reason, test.reason);
    }
    // Once answered, the sender is no longer sending, whether the bullet was stored or refused.
    EXPECT_FALSE(sender.isSending());
  }
}

// A second press of the send key while a bullet is on its way must not make
// a twin of it.
TEST_F(BulletSenderTest, ASecondSendWhileOneIsOnItsWaySendsNothing) {
  HeldReply held(ApiReply::envelope({{"_id", "b1"}, {"content", "好听"}}));
  server.reply("POST", "bullet", held.responder());
  QVBulletSender sender("s1");
  ASSERT_TRUE(send(sender, "好听"));
  ASSERT_TRUE(server.waitForRequests(1));
  EXPECT_TRUE(sender.isSending());
  // A second send is refused while the first is held.
  EXPECT_FALSE(send(sender, "好听"));
  held.release();
  ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 1; }));
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  EXPECT_EQ(server.receivedCount("bullet"), 1u);

  // A send is accepted again once the first one is answered.
  EXPECT_TRUE(send(sender, "再来一条")) << "once answered, the next bullet goes";
  ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 2; }));
}

TEST_F(BulletSenderTest, ABulletOnItsWayWhenTheSenderGoesIsStoredAndReportsToNoOne) {
  HeldReply held(ApiReply::envelope({{"_id", "b1"}, {"content", "好听"}}));
  server.reply("POST", "bullet", held.responder());
  auto sender = std::make_unique<QVBulletSender>("s1");
  ASSERT_TRUE(send(*sender, "好听"));
  ASSERT_TRUE(server.waitForRequests(1));
  // Destroys the sender while its request is still held.
  sender.reset();
  held.release();
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  // Running the main queue as well means that any callback posted there has had its chance to run
  // before the test checks that nothing arrived.
  ASSERT_TRUE(tunora::test::waitForMainQueue());
  EXPECT_TRUE(outcomes.empty());
  EXPECT_EQ(server.receivedCount("bullet"), 1u);
}

}  // namespace
