/*
 * Tests the followee and follower list screens. Each is opened by route in its own stack over the
 * fixture's root and fed by the loopback API. Every test runs once per Screen parameter, which
 * gives the route, the API path the list requests and the expected title. Helpers find the list in
 * the presented stack, filter received requests by path, and read cells and row counts from
 * section 0. The tests cover paging and where it ends, an empty list, row taps versus button taps,
 * follow toggling with rollback, separators, and a memory warning while the list is hidden.
 */
#include "SocialScreenFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "screens/ScreenRouter.h"
#include "social/QVUserRelationListVC.h"

#include <QLabel>

using platform::ui::IndexPath;
using platform::ui::NavigationController;
using tunora::test::ApiReply;
using tunora::test::ReceivedRequest;
using tunora::test::waitUntil;

namespace {

// Builds count users with ids f<from> upward. Odd indices are already followed, so users(0, 2)
// gives f0 not followed and f1 followed.
nlohmann::json users(int from, int count) {
  auto list = nlohmann::json::array();
  for (int i = from; i < from + count; ++i)
    list.push_back({{"_id", "f" + std::to_string(i)},
                    {"nickname", "用户" + std::to_string(i)},
                    {"hasFollowed", i % 2 == 1}});
  return list;
}

struct Screen {
  const char* route;
  const char* path;
  const char* title;
};

class FollowListTest : public tunora::test::SocialScreenTest, public testing::WithParamInterface<Screen> {
 protected:
  // Returns null when the stack was not shown or its top screen is not a relation list. stack_ is
  // kept for later checks of pushes and presentations.
  QVUserRelationListVC* open() {
    stack_ = present(GetParam().route);
    return stack_ != nullptr ? qobject_cast<QVUserRelationListVC*>(stack_->topScreen()) : nullptr;
  }
  // Keeps the received order, so index 0 is the first request to that path.
  std::vector<ReceivedRequest> requestsTo(const std::string& path) const {
    std::vector<ReceivedRequest> matching;
    for (auto& request : server.received())
      if (request.path == path) matching.push_back(request);
    return matching;
  }
  // The cast is unchecked, and the result is null while the row has no cell yet, which tests wait
  // on.
  static QVUserFollowCell* cell(QVUserRelationListVC& list, int row) {
    return static_cast<QVUserFollowCell*>(list.tableView()->cellForRowAtIndexPath(IndexPath{0, row}));
  }
  static int rows(QVUserRelationListVC& list) { return list.tableView()->numberOfRowsInSection(0); }

  NavigationController* stack_ = nullptr;
};

// The server answers page 0 with f0 to f19, page 1 with f15 to f21 (five of them already listed)
// and anything later with an empty array. Rows go from 20 to 22, so repeats are dropped. A page of
// 7 does not end the list; only the empty third page does.
TEST_P(FollowListTest, PagesOf20EndOnAnEmptyPageWithoutRepeats) {
  server.reply("GET", GetParam().path, [](const ReceivedRequest& request) {
    // A request without a page parameter counts as page 0.
    const auto page = request.param("page").value_or("0");
    if (page == "0") return ApiReply::envelope(users(0, 20));
    if (page == "1") return ApiReply::envelope(users(15, 7));  // five repeats, two new
    return ApiReply::envelope(nlohmann::json::array());
  });
  QVUserRelationListVC* list = open();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(tunora::test::shownText(list->navigationItem().titleView()), GetParam().title);
  ASSERT_TRUE(waitUntil([&] { return rows(*list) == 20; }));
  EXPECT_FALSE(list->relationViewModel()->isEnd());

  list->relationViewModel()->tryLoadMoreData();
  ASSERT_TRUE(waitUntil([&] { return rows(*list) == 22; }));
  EXPECT_FALSE(list->relationViewModel()->isEnd()) << "a short page does not end the list";
  list->relationViewModel()->tryLoadMoreData();
  ASSERT_TRUE(waitUntil([&] { return list->relationViewModel()->isEnd(); }));
  EXPECT_EQ(rows(*list), 22);

  const auto sent = requestsTo(GetParam().path);
  ASSERT_EQ(sent.size(), 3u);
  // The first request has no page parameter; the later ones send page 1 and page 2, with the same
  // ordering and limit.
  EXPECT_EQ(sent[0].param("orderBy"), "createTime DESC");
  EXPECT_EQ(sent[0].param("limit"), "20");
  EXPECT_FALSE(sent[0].param("page"));
  EXPECT_EQ(sent[1].param("page"), "1");
  EXPECT_EQ(sent[2].param("page"), "2");
  const auto listed = list->relationViewModel()->objectsAs<QVUserModel>();
  // The last listed user is f21, the newest id from page 1.
  EXPECT_EQ(listed.back()->_id, "f21");
}

// An empty first page ends the list at once and leaves no rows.
TEST_P(FollowListTest, NoOneShowsNoRows) {
  server.reply("GET", GetParam().path, ApiReply::envelope(nlohmann::json::array()));
  QVUserRelationListVC* list = open();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(waitUntil([&] { return list->relationViewModel()->isEnd(); }));
  EXPECT_EQ(rows(*list), 0);
}

// Signs in and lists f0 and f1, with a row height of 68. Clicking f0's follow button pushes
// nothing, while clicking f1's row pushes a screen onto the list's own stack with userId f1.
TEST_P(FollowListTest, RowOpensTheUserPageButItsButtonDoesNot) {
  // Any screen stands in for the user page here.
  if (!ScreenRouter::shared().canOpen("/user/f1")) {
    // The router is shared by all tests, so the route is registered only when /user/f1 cannot be
    // opened yet.
    ScreenRouter::shared().registerRoute<QVBaseVC>("/user/:userId", "UserPageStandIn");
  }
  signIn("me", false);
  server.reply("GET", GetParam().path, ApiReply::envelope(users(0, 2)));
  server.reply("POST", "user/f0/follow", ApiReply::envelope({{"success", true}}));
  QVUserRelationListVC* list = open();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(waitUntil([&] { return rows(*list) == 2 && cell(*list, 0) != nullptr; }));
  EXPECT_EQ(cell(*list, 0)->nameLabel()->text(), "用户0");
  EXPECT_EQ(list->heightForRowAtIndexPath(*list->tableView(), IndexPath{0, 0}), 68);

  tunora::test::click(cell(*list, 0)->followBtn());
  EXPECT_EQ(stack_->screens().size(), 1) << "the button opens nothing";
  tunora::test::click(cell(*list, 1));
  ASSERT_TRUE(waitUntil([&] { return stack_->screens().size() == 2; })) << "pushed on the list's own stack";
  EXPECT_EQ(static_cast<QVBaseVC*>(stack_->topScreen())->routeParameters().value("userId"), "f1");
}

// f0 starts unfollowed and f1 followed. Following f0 changes the model before any answer, and
// after the POST the current user's followeeCount becomes 1. Unfollowing f1 also changes it at
// once, with no confirmation screen, and the 500 answer turns it back to followed.
TEST_P(FollowListTest, ButtonFollowsAndUnfollowsAtOnceAndARefusalPutsItBack) {
  signIn("me", false);
  server.reply("GET", GetParam().path, ApiReply::envelope(users(0, 2)));
  server.reply("POST", "user/f0/follow", ApiReply::envelope({{"success", true}}));
  server.reply("POST", "user/f1/unfollow", ApiReply::envelope(nullptr, 500, std::string("稍后再试")));
  QVUserRelationListVC* list = open();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(waitUntil([&] { return cell(*list, 1) != nullptr; }));
  EXPECT_EQ(cell(*list, 0)->followBtn()->text(), "关注");
  EXPECT_EQ(cell(*list, 1)->followBtn()->text(), "已关注");

  tunora::test::click(cell(*list, 0)->followBtn());
  EXPECT_TRUE(list->relationViewModel()->objectsAs<QVUserModel>()[0]->hasFollowed) << "at once";
  ASSERT_TRUE(waitUntil([&] { return cell(*list, 0)->followBtn()->text() == "已关注"; }));
  // Two requests: the list's GET and the follow POST.
  ASSERT_TRUE(server.waitForRequests(2));
  ASSERT_TRUE(waitUntil([] { return QVUserModel::currentUser()->followeeCount == 1; }));

  tunora::test::click(cell(*list, 1)->followBtn());
  EXPECT_FALSE(list->relationViewModel()->objectsAs<QVUserModel>()[1]->hasFollowed) << "at once";
  EXPECT_EQ(stack_->presentedScreen(), nullptr) << "no confirmation";
  ASSERT_TRUE(waitUntil([&] { return list->relationViewModel()->objectsAs<QVUserModel>()[1]->hasFollowed; }))
      << "refused, so back";
  EXPECT_EQ(requestsTo("user/f1/unfollow").size(), 1u);
  EXPECT_TRUE(waitUntil([&] { return cell(*list, 1)->followBtn()->text() == "已关注"; }));
}

// No one is signed in, yet the follow POST is still sent and the model changes. No screen is
// presented over the list.
TEST_P(FollowListTest, ASignedOutTapStillSendsAndTogglesWithoutAGate) {
  server.reply("GET", GetParam().path, ApiReply::envelope(users(0, 1)));
  server.reply("POST", "user/f0/follow", ApiReply::envelope({{"success", true}}));
  QVUserRelationListVC* list = open();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(waitUntil([&] { return cell(*list, 0) != nullptr; }));
  tunora::test::click(cell(*list, 0)->followBtn());
  EXPECT_TRUE(list->relationViewModel()->objectsAs<QVUserModel>()[0]->hasFollowed) << "at once";
  ASSERT_TRUE(server.waitForRequests(2));
  EXPECT_EQ(requestsTo("user/f0/follow").size(), 1u);
  EXPECT_EQ(stack_->presentedScreen(), nullptr) << "no sign-in screen";
}

// The table uses single-line separators, and each of the two cells has a visible separator view.
TEST_P(FollowListTest, RowsAreSeparatedByLines) {
  server.reply("GET", GetParam().path, ApiReply::envelope(users(0, 2)));
  QVUserRelationListVC* list = open();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(waitUntil([&] { return cell(*list, 1) != nullptr; }));
  EXPECT_EQ(list->tableView()->separatorStyle(), platform::ui::TableView::SeparatorStyle::SingleLine);
  for (const int row : {0, 1}) {
    const QWidget* separator = cell(*list, row)->separatorView();
    ASSERT_NE(separator, nullptr);
    EXPECT_TRUE(separator->isVisible()) << row;
  }
}

// Opening a row pushes a screen that hides the list. The memory warning then unloads the list's
// view and marks its view model, after which tryLoadMoreData sends nothing. Popping back reloads
// the view and requests the first page again, without a page parameter, which refills 20 rows.
TEST_P(FollowListTest, OutOfSightAMemoryWarningStopsPagingAndTheNextShowingLoadsAfresh) {
  if (!ScreenRouter::shared().canOpen("/user/f1")) {
    ScreenRouter::shared().registerRoute<QVBaseVC>("/user/:userId", "UserPageStandIn");
  }
  server.reply("GET", GetParam().path, ApiReply::envelope(users(0, 20)));
  QVUserRelationListVC* list = open();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(waitUntil([&] { return rows(*list) == 20 && cell(*list, 1) != nullptr; }));
  tunora::test::click(cell(*list, 1));
  ASSERT_TRUE(waitUntil([&] { return stack_->screens().size() == 2 && !stack_->isTransitioning(); }));
  window_.receiveMemoryWarning();
  EXPECT_TRUE(list->relationViewModel()->isMemoryWarning());
  EXPECT_FALSE(list->isViewLoaded());
  list->relationViewModel()->tryLoadMoreData();
  EXPECT_EQ(requestsTo(GetParam().path).size(), 1u) << "no further page";

  stack_->popScreen(false);
  ASSERT_TRUE(waitUntil([&] { return list->isViewLoaded() && requestsTo(GetParam().path).size() == 2u; }))
      << "the first page again";
  EXPECT_TRUE(waitUntil([&] { return rows(*list) == 20; }));
  EXPECT_FALSE(requestsTo(GetParam().path).back().param("page"));
}

// Both lists belong to user u9; the test names come from the index.
INSTANTIATE_TEST_SUITE_P(Lists, FollowListTest,
                         testing::Values(Screen{"/user/u9/following", "user/u9/followee", "关注"},
                                         Screen{"/user/u9/follower", "user/u9/follower", "粉丝"}),
                         [](const auto& info) {
                           return std::string(info.index == 0 ? "Following" : "Followers");
                         });

}  // namespace
