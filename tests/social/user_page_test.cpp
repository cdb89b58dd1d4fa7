/*
 * Tests the user page opened at "/user/u7" against the loopback API server: the header, the gender
 * mark, following and unfollowing, undoing a refused change, the count buttons, an answer that
 * arrives after the page closed, and the navigation bar fading as the grid scrolls. The fixture
 * answers the song list with an empty array, registers the user answer each test chooses just
 * before presenting the page, and keeps the presented navigation stack in stack_ so tests can
 * inspect pushed and presented screens. Follow state is read from the title of the bar's right
 * item and from the users posted under QVUserVC::kUserNotification.
 */
#include "RequestWaits.h"
#include "SocialScreenFixture.h"
#include "network/QVRequestCache.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "social/QVUserRelationListVC.h"
#include "social/QVUserVC.h"

#include <QLabel>
#include <QPointer>

#include <ostream>
#include <string>
#include <vector>

using platform::ui::NavigationController;
using tunora::test::ApiReply;
using tunora::test::click;
using tunora::test::shownText;
using tunora::test::waitUntil;

namespace {

// Fixed counts (3 followees, 12 followers, 4 songs) give the header texts checked below, such as
// "3 关注"; `followed` becomes hasFollowed, which decides the follow button's title.
nlohmann::json pageUser(bool followed, quint64 gender = 1) {
  return {{"_id", "u7"},         {"nickname", "阿青"}, {"gender", gender},       {"followeeCount", 3},
          {"followerCount", 12}, {"songCount", 4},     {"hasFollowed", followed}};
}

class UserPageTest : public tunora::test::SocialScreenTest {
 protected:
  // Without this reply the page's song request would get the server's 404 refusal; a test may
  // replace it, as the scrolling test does.
  UserPageTest() { server.reply("GET", "song", ApiReply::envelope(nlohmann::json::array())); }

  // The answer is registered before presenting because the page asks for the user as it opens; the
  // result is null when present gave no stack or the top screen is not a QVUserVC.
  QVUserVC* open(ApiReply answer) {
    server.reply("GET", "user/u7", std::move(answer));
    stack_ = present("/user/u7");
    return stack_ != nullptr ? qobject_cast<QVUserVC*>(stack_->topScreen()) : nullptr;
  }
  static QString followTitle(QVUserVC& page) { return shownText(page.navigationItem().rightItem()); }
  // True once the header exists and shows the nickname from pageUser, which is the sign that the
  // user answer has been applied.
  [[nodiscard]] bool answered(QVUserVC& page) {
    return waitUntil(
        [&] { return page.userHeaderView() && page.userHeaderView()->nameLabel()->text() == "阿青"; });
  }
  // Paths are recorded without the "/api/" prefix, so callers pass "user/u7" and not the full URL
  // path.
  std::size_t requestsTo(const std::string& path) const {
    std::size_t count = 0;
    for (const auto& request : server.received()) count += request.path == path ? 1 : 0;
    return count;
  }

  NavigationController* stack_ = nullptr;
};

TEST_F(UserPageTest, HeaderShowsTheUserAndTheFollowButtonComesWithTheAnswer) {
  ApiReply slow = ApiReply::envelope(pageUser(false));
  // The server thread sleeps 1.5 s before answering, leaving time to check the title and the
  // missing follow button while no user is known.
  slow.delay = std::chrono::milliseconds(1500);
  QVUserVC* page = open(slow);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(shownText(page->navigationItem().titleView()), "个人中心");
  EXPECT_EQ(page->navigationItem().rightItem(), nullptr) << "no follow button before the answer";
  ASSERT_TRUE(answered(*page));
  QVUserHeaderView* header = page->userHeaderView();
  EXPECT_EQ(header->followingBtn()->text(), "3 关注");
  EXPECT_EQ(header->followerBtn()->text(), "12 粉丝");
  EXPECT_EQ(header->songCountLabel()->text(), "4");
  // This height also sets the bar's fade threshold checked in the scrolling test (250 - 64).
  EXPECT_EQ(header->height(), 250);
  EXPECT_EQ(followTitle(*page), "关注");
  // Exactly one user request: the page does not ask again once the answer is in.
  EXPECT_EQ(requestsTo("user/u7"), 1u);
  bool ownerFiltered = false;
  // At least one song request must carry ownerId=u7, so the grid lists this user's songs.
  for (const auto& request : server.received())
    ownerFiltered |= request.path == "song" && request.param("ownerId") == "u7";
  EXPECT_TRUE(ownerFiltered) << "the songs are the user's";
}

TEST_F(UserPageTest, GenderMarkFollowsTheGender) {
  struct Case {
    quint64 gender;
    bool mark;
  };
  // Genders 1 and 2 show a mark, while 7 leaves the image null.
  for (const Case& entry : {Case{1, true}, Case{2, true}, Case{7, false}}) {
    QVUserHeaderView header;
    auto user = QVModelFromJSON<QVUserModel>(pageUser(false, entry.gender));
    header.setUpWithUser(user);
    EXPECT_EQ(!header.genderImageView()->image().isNull(), entry.mark) << entry.gender;
  }
  // A header that was never given a user shows zero counts and an empty name.
  QVUserHeaderView empty;
  EXPECT_EQ(empty.followingBtn()->text(), "0 关注");
  EXPECT_EQ(empty.followerBtn()->text(), "0 粉丝");
  EXPECT_EQ(empty.nameLabel()->text(), "");
}

TEST_F(UserPageTest, FollowNeedsACompleteProfileAndTellsTheSongPage) {
  std::vector<std::shared_ptr<QVUserModel>> posted;
  // Collects every user posted under kUserNotification while the test runs, so the follow can be
  // seen to reach the song page.
  const auto observation = platform::NotificationCenter::defaultCenter().addObserver(
      QVUserVC::kUserNotification, [&](const platform::Notification& note) {
        posted.push_back(std::any_cast<std::shared_ptr<QVUserModel>>(note.object));
      });
  // With the flag true, this sign-in is the case the test treats as an incomplete profile: the tap
  // below changes no title and presents no screen.
  signIn("me", true);
  server.reply("POST", "user/u7/follow", ApiReply::envelope({{"success", true}}));
  QVUserVC* page = open(ApiReply::envelope(pageUser(false)));
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(answered(*page));
  ASSERT_TRUE(waitUntil([&] { return followTitle(*page) == "关注"; }));
  click(page->navigationItem().rightItem());
  EXPECT_EQ(followTitle(*page), "关注") << "an incomplete profile does nothing";
  EXPECT_EQ(stack_->presentedScreen(), nullptr) << "and opens nothing";

  signIn("me", false);
  click(page->navigationItem().rightItem());
  // The title flips at once on the tap, before the follow request is seen (that is only waited for
  // further down).
  EXPECT_EQ(followTitle(*page), "已关注");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0]->_id, "u7");
  EXPECT_TRUE(posted[0]->hasFollowed);
  ASSERT_TRUE(waitUntil([&] { return requestsTo("user/u7/follow") == 1; }));
  // The follower count stays 12 after following: the page does not add one on its own.
  EXPECT_EQ(page->userHeaderView()->followerBtn()->text(), "12 粉丝") << "the count is the server's";
}

TEST_F(UserPageTest, UnfollowAsksFirst) {
  signIn("me", false);
  server.reply("POST", "user/u7/unfollow", ApiReply::envelope({{"success", true}}));
  QVUserVC* page = open(ApiReply::envelope(pageUser(true)));
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitUntil([&] { return followTitle(*page) == "已关注"; }));

  // The first pass taps "取消" and leaves the follow as it was; the second taps "确定". Each pass
  // waits until the alert is in the window, then until it is deleted.
  for (const char* choice : {"取消", "确定"}) {
    click(page->navigationItem().rightItem());
    platform::ui::AlertController* alert = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      alert = qobject_cast<platform::ui::AlertController*>(stack_->presentedScreen());
      return alert != nullptr && alert->isViewInWindow();
    }));
    EXPECT_EQ(alert->title(), "取消关注");
    // The QPointer goes null when the alert object is deleted, which is how the wait below knows
    // the alert closed.
    const QPointer<platform::ui::AlertController> shown(alert);
    click(tunora::test::findByText(alert->view(), choice));
    ASSERT_TRUE(waitUntil([&] { return shown.isNull(); }));
  }
  EXPECT_EQ(followTitle(*page), "关注");
  // Exactly one unfollow request, so the "取消" pass sent none.
  ASSERT_TRUE(waitUntil([&] { return requestsTo("user/u7/unfollow") == 1; })) << "only after 确定";
}

// One parameter case: a label, the follow state before the tap, the path the service refuses, and
// the title shown before the tap.
struct RefusedChange {
  const char* name;
  bool followedBefore;
  const char* path;
  const char* titleBefore;
};

// gtest prints the parameter by its name in failure messages instead of dumping its bytes.
void PrintTo(const RefusedChange& change, std::ostream* out) { *out << change.name; }

class UserPageRefusalTest : public UserPageTest, public ::testing::WithParamInterface<RefusedChange> {};

// Whatever the page showed at the tap, a change the service refused is not
// shown as done, here or on the song page, which hears of it from the post.
TEST_P(UserPageRefusalTest, ARefusedChangeIsPutBackAndTheSongPageIsTold) {
  const RefusedChange& change = GetParam();
  std::vector<bool> posted;
  const auto observation = platform::NotificationCenter::defaultCenter().addObserver(
      QVUserVC::kUserNotification, [&](const platform::Notification& note) {
        posted.push_back(std::any_cast<std::shared_ptr<QVUserModel>>(note.object)->hasFollowed);
      });
  signIn("me", false);
  // HeldReply blocks the server thread until release(), so the title shown before the 500 refusal
  // arrives can be checked.
  tunora::test::HeldReply refusal(ApiReply::envelope(nullptr, 500, std::string("服务器错误")));
  server.reply("POST", change.path, refusal.responder());
  QVUserVC* page = open(ApiReply::envelope(pageUser(change.followedBefore)));
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitUntil([&] { return followTitle(*page) == change.titleBefore; }));

  click(page->navigationItem().rightItem());
  // Only unfollowing asks first; its alert is confirmed with "确定".
  if (change.followedBefore) {
    platform::ui::AlertController* alert = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      alert = qobject_cast<platform::ui::AlertController*>(stack_->presentedScreen());
      return alert != nullptr && alert->isViewInWindow();
    }));
    const QPointer<platform::ui::AlertController> shown(alert);
    click(tunora::test::findByText(alert->view(), "确定"));
    ASSERT_TRUE(waitUntil([&] { return shown.isNull(); }));
  }
  EXPECT_NE(followTitle(*page), change.titleBefore) << "the change shows at once";
  refusal.release();
  EXPECT_TRUE(waitUntil([&] { return followTitle(*page) == change.titleBefore; })) << "refused, so back";
  // Two posts: the first carries the new state, the second the state restored after the refusal.
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0], !change.followedBefore);
  EXPECT_EQ(posted[1], change.followedBefore) << "the song page hears of the undoing";
}

// The last argument names the instances "Follow" and "Unfollow" after RefusedChange::name.
INSTANTIATE_TEST_SUITE_P(Changes, UserPageRefusalTest,
                         ::testing::Values(RefusedChange{"Follow", false, "user/u7/follow", "关注"},
                                           RefusedChange{"Unfollow", true, "user/u7/unfollow", "已关注"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserPageTest, CountButtonsOpenTheListsOnceTheUserIsKnown) {
  // The page shows a cached user first; earlier tests in this process may have left one.
  QFile::remove(QVRequestCache("user/u7", {}).filePath());
  // A 500 envelope with no result, so the page never learns the user.
  ApiReply failing = ApiReply::envelope(nullptr, 500, std::string("出错了"));
  QVUserVC* page = open(failing);
  ASSERT_NE(page, nullptr);
  // Waits for the one user request to be answered and for the view model to stop loading, so the
  // taps below see the final state.
  ASSERT_TRUE(waitUntil([&] {
    return page->userHeaderView() != nullptr && requestsTo("user/u7") == 1 &&
           !page->userViewModel()->isLoading();
  })) << "the refused answer is in";
  click(page->userHeaderView()->followingBtn());
  // Still one screen: tapping a count button with no known user pushes no list.
  EXPECT_EQ(stack_->screens().size(), 1) << "no user, no list";
  EXPECT_EQ(page->navigationItem().rightItem(), nullptr) << "no follow button without an answer";

  // The page is closed and opened again, this time with a valid answer.
  stack_->dismissScreen(false);
  ASSERT_TRUE(dismissed());
  page = open(ApiReply::envelope(pageUser(false)));
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(answered(*page));
  click(page->userHeaderView()->followerBtn());
  // The follower list is pushed as the second screen and is built for the user "u7".
  ASSERT_TRUE(waitUntil([&] { return stack_->screens().size() == 2; }));
  auto* list = qobject_cast<QVUserFollowerListVC*>(stack_->topScreen());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->relationViewModel()->userId, "u7");
}

TEST_F(UserPageTest, AClosedPageTakesNoAnswerToItsUser) {
  // No cached answer may exist beforehand, so a file found at the end can only come from the late
  // answer.
  QFile::remove(QVRequestCache("user/u7", {}).filePath());
  // The answer is held so the page can close while the request is still open.
  tunora::test::HeldReply held(ApiReply::envelope(pageUser(false)));
  server.reply("GET", "user/u7", held.responder());
  stack_ = present("/user/u7");
  ASSERT_NE(stack_, nullptr);
  ASSERT_TRUE(waitUntil([&] { return requestsTo("user/u7") == 1; }));
  // The QPointer turns null once the stack object is deleted, proving the page is gone before the
  // answer is released.
  const QPointer<NavigationController> gone = stack_;
  stack_->dismissScreen(false);
  ASSERT_TRUE(dismissed());
  ASSERT_TRUE(waitUntil([&] { return gone.isNull(); }));

  // Released only after the page is gone; once requests settle, no cache file for "user/u7" may
  // exist.
  held.release();
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  EXPECT_FALSE(QFile::exists(QVRequestCache("user/u7", {}).filePath()))
      << "the answer came after the page closed";
}

TEST_F(UserPageTest, BarFadesInAsTheHeaderScrollsAwayAndTheGridStopsAtItsTop) {
  // Twenty songs make the grid tall enough to scroll past the 250-high header.
  server.reply("GET", "song", [](const tunora::test::ReceivedRequest&) {
    auto songs = nlohmann::json::array();
    for (int i = 0; i < 20; ++i) songs.push_back({{"_id", "s" + std::to_string(i)}, {"name", "歌"}});
    return ApiReply::envelope(songs);
  });
  QVUserVC* page = open(ApiReply::envelope(pageUser(false)));
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(answered(*page));
  // Threshold = header height 250 - 64 = 186.
  EXPECT_EQ(page->offsetYThresHold(), 250 - 64);
  auto* grid = page->collectionView();
  const auto alpha = [&] { return stack_->navigationBar()->backgroundOverlayColor().alphaF(); };
  grid->setContentOffset({0, 0});
  EXPECT_DOUBLE_EQ(alpha(), 0);
  // 93 is half of 186, so the overlay alpha is about 0.5; 400 lies past the threshold and gives 1.
  grid->setContentOffset({0, 93});
  EXPECT_NEAR(alpha(), 0.5, 0.01);
  grid->setContentOffset({0, 400});
  EXPECT_DOUBLE_EQ(alpha(), 1);
  // A negative offset is clamped back to 0.
  grid->setContentOffset({0, -40});
  EXPECT_EQ(grid->contentOffset(), QPointF(0, 0)) << "no pulling below the top";
}

}  // namespace
