/*
 * Tests QVFollowAction: a follow or unfollow shows on the user model at once, before the service
 * answers, and the answer decides whether it stays. The fixture records every outcome passed to
 * the callback so each case can count and compare them. HeldReply holds the follow answer back
 * until release(), letting a later unfollow be answered first and so test taps that overlap.
 */
#include "LoopbackApiServer.h"
#include "MainQueue.h"
#include "RequestWaits.h"
#include "UseLoopbackApi.h"
#include "model/QVUserModel.h"
#include "network/QVFollowAction.h"
#include "platform/CredentialStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using tunora::test::ApiReply;
using tunora::test::HeldReply;
using tunora::test::LoopbackApiServer;
using tunora::test::UseLoopbackApi;
using Outcome = QVFollowAction::Outcome;

// kTaken is a successful envelope; kRefused carries code 500 and a message, which counts as a
// failure.
const ApiReply kTaken = ApiReply::envelope({{"success", true}});
const ApiReply kRefused = ApiReply::envelope(nullptr, 500, std::string("服务器错误"));

class FollowActionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::CredentialStore::setShared(std::make_shared<platform::InMemoryCredentialStore>());
    // No signed-in user is carried over from an earlier test.
    QVUserModel::removeCurrentUser();
  }

  static std::shared_ptr<QVUserModel> userFollowed(bool followed) {
    // User "u2", which puts the posted paths under user/u2/.
    auto user = std::make_shared<QVUserModel>();
    user->_id = QStringLiteral("u2");
    user->hasFollowed = followed;
    return user;
  }

  // Sends the change and records its outcome.
  void send(const std::shared_ptr<QVUserModel>& user, bool follow) {
    QVFollowAction::send(user, follow, [this](Outcome outcome) { outcomes.push_back(outcome); });
  }

  LoopbackApiServer server;
  UseLoopbackApi useServer{server};
  std::vector<Outcome> outcomes;
};

TEST_F(FollowActionTest, ShowsTheChangeAtOnceAndKeepsItOnlyWhenTheServiceTakesIt) {
  struct Case {
    const char* name;
    bool follow;
    ApiReply reply;
    Outcome outcome;
    bool shownAfter;
  };
  // A refusal restores the earlier state, so a refused unfollow leaves the user followed. A body
  // that is not JSON counts as refused.
  const Case cases[] = {
      {"follow taken", true, kTaken, Outcome::Taken, true},
      {"follow refused", true, kRefused, Outcome::Refused, false},
      {"unfollow taken", false, kTaken, Outcome::Taken, false},
      {"unfollow refused", false, kRefused, Outcome::Refused, true},
      {"no answer", true, ApiReply::raw("not json"), Outcome::Refused, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    outcomes.clear();
    const std::string path = std::string("user/u2/") + (test.follow ? "follow" : "unfollow");
    server.reply("POST", path, test.reply);
    // The user starts in the opposite state, so the change is visible at once.
    const auto user = userFollowed(!test.follow);
    send(user, test.follow);
    EXPECT_EQ(user->hasFollowed, test.follow) << "shown before the answer";
    // Outcome and final state are read only after every request has finished.
    ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
    // All cases share one server, so the latest request belongs to this case.
    EXPECT_EQ(server.received().back().path, path);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0], test.outcome);
    EXPECT_EQ(user->hasFollowed, test.shownAfter);
  }
}

// A follow and an unfollow tapped before either answer is in: the model shows
// the last tap meanwhile, and in the end what the service took.
TEST_F(FollowActionTest, QuickTapsSettleOnWhatTheServiceTook) {
  struct Case {
    const char* name;
    ApiReply follow;
    ApiReply unfollow;
    bool shownAfter;
  };
  const Case cases[] = {
      {"both refused: as before the first tap", kRefused, kRefused, false},
      {"the follow taken, the unfollow refused", kTaken, kRefused, true},
      {"both taken: the one answered last", kTaken, kTaken, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    outcomes.clear();
    // The follow answer is held back until release().
    HeldReply heldFollow(test.follow);
    server.reply("POST", "user/u2/follow", heldFollow.responder());
    server.reply("POST", "user/u2/unfollow", test.unfollow);
    const auto user = userFollowed(false);
    const std::size_t before = server.receivedCount();
    send(user, true);
    // Waiting until the follow reaches the server fixes the order: follow first, then unfollow.
    ASSERT_TRUE(server.waitForRequests(before + 1));
    send(user, false);
    // Only the unfollow has been answered at this point.
    ASSERT_TRUE(tunora::test::waitUntil([&] { return outcomes.size() == 1; }));
    EXPECT_FALSE(user->hasFollowed) << "the unfollow is answered; the follow is not yet";

    // Once released, the follow is answered last, so when both are taken the user ends followed.
    heldFollow.release();
    ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
    EXPECT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(user->hasFollowed, test.shownAfter);
  }
}

}  // namespace
