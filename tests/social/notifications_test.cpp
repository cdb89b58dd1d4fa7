/*
 * Tests the notification list screen end to end against the loopback API server: the relative-time
 * text, paging of 20 newest first with repeats dropped, how read and unread rows look, what
 * tapping a row or its avatar opens, and read marks from a row tap or the right-bar button. The
 * fixture registers a user route when none exists and installs a recording URL opener, so web
 * addresses are checked without leaving the process. The answers_ gate lets a test hold the
 * service's answer to a read mark, check the state shown meanwhile, then release it. Several tests
 * loop over cases in one fixture, signing in, presenting and dismissing the screen each round.
 */
#include "Gate.h"
#include "MainQueue.h"
#include "RequestWaits.h"
#include "SocialScreenFixture.h"
#include "platform/NetworkActivityIndicator.h"
#include "platform/NotificationCenter.h"
#include "platform/RelativeTime.h"
#include "platform/UrlOpener.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "screens/ScreenRouter.h"
#include "social/QVNotificationListVC.h"
#include "social/QVNotificationModel.h"

#include <QLabel>

using platform::ui::IndexPath;
using platform::ui::NavigationController;
using tunora::test::ApiReply;
using tunora::test::ReceivedRequest;
using tunora::test::waitUntil;

namespace {

// Cases sit on each unit's edges: 0 to 59 s and negative ages give 刚刚; 60 s is one minute and 3599
// s is 59 minutes; 86399 s is still 23 hours; 29 days stays in days, 30 days is one month and 364
// days is 12 months; 730 days is 2 years.
TEST(RelativeTime, NamesTheLargestWholeUnit) {
  const double now = 1'700'000'000;
  struct Case {
    double ago;
    const char* text;
  };
  const Case cases[] = {{-30, "刚刚"},
                        {0, "刚刚"},
                        {59, "刚刚"},
                        {60, "1分钟前"},
                        {3599, "59分钟前"},
                        {3600, "1小时前"},
                        {86399, "23小时前"},
                        {86400, "1天前"},
                        {29 * 86400, "29天前"},
                        {30 * 86400, "1个月前"},
                        {364 * 86400, "12个月前"},
                        {2 * 365 * 86400, "2年前"}};
  // now is passed in, so the results do not depend on the clock.
  for (const Case& entry : cases)
    EXPECT_EQ(platform::relativeTimeText(now - entry.ago, now), entry.text) << entry.ago;
}

// A notice sent again is the same in every field, its time included.
nlohmann::json notices(int from, int count, bool read = false) {
  // static, so every call in the process uses the time of its first call; this keeps a notice sent
  // twice identical, and is why UnreadAndReadLooks sets its own time.
  static const qint64 twoMinutesAgo = QDateTime::currentSecsSinceEpoch() - 120;
  auto list = nlohmann::json::array();
  for (int i = from; i < from + count; ++i) {
    // Id, url and sender all derive from i, so notices(18, 7) repeats n18 and n19 from notices(0,
    // 20) field for field.
    list.push_back(
        {{"_id", "n" + std::to_string(i)},
         {"hasRead", read},
         {"content", "关注了你"},
         {"url", "/user/s" + std::to_string(i)},
         {"sender", {{"_id", "s" + std::to_string(i)}, {"nickname", "发送者" + std::to_string(i)}}},
         {"createTime", twoMinutesAgo}});
  }
  return list;
}

// Records each URL it is asked to open and reports success, so nothing is opened outside the test.
class RecordingOpener : public platform::UrlOpener {
 public:
  bool openUrl(const QUrl& url) override {
    opened.push_back(url);
    return true;
  }
  std::vector<QUrl> opened;
};

class NotificationsTest : public tunora::test::SocialScreenTest {
 protected:
  // Registered only when /user/s1 cannot be opened already, so later fixtures in the same process
  // do not register it twice.
  NotificationsTest() {
    // Any screen stands in for the user page here.
    if (!ScreenRouter::shared().canOpen("/user/s1")) {
      ScreenRouter::shared().registerRoute<QVBaseVC>("/user/:userId", "UserPageStandIn");
    }
    // Cleared again in the destructor so later tests do not keep this opener.
    platform::UrlOpener::setShared(opener_);
  }
  ~NotificationsTest() override { platform::UrlOpener::setShared(nullptr); }

  // Returns null when presenting fails or the top screen is not the notification list.
  QVNotificationListVC* open() {
    stack_ = present("/notification");
    return stack_ != nullptr ? qobject_cast<QVNotificationListVC*>(stack_->topScreen()) : nullptr;
  }
  static int rows(QVNotificationListVC& list) { return list.tableView()->numberOfRowsInSection(0); }
  // static_cast assumes each row's cell is a QVNotificationCell; the tests treat null as a row not
  // yet shown and wait on it.
  static QVNotificationCell* cell(QVNotificationListVC& list, int row) {
    return static_cast<QVNotificationCell*>(list.tableView()->cellForRowAtIndexPath(IndexPath{0, row}));
  }
  // at() throws when the row is past the loaded notices.
  std::shared_ptr<QVNotificationModel> notice(QVNotificationListVC& list, int row) {
    return list.notificationListVM()->objectsAs<QVNotificationModel>().at(static_cast<std::size_t>(row));
  }
  // Compares the whole path, so "notification" does not count "notification/n1/read".
  std::size_t requestsTo(const std::string& path) const {
    std::size_t count = 0;
    for (const auto& request : server.received()) count += request.path == path ? 1 : 0;
    return count;
  }
  void setNoticeCount(quint64 count) {
    auto user = QVUserModel::currentUser();
    user->noticeCount = count;
    QVUserModel::saveCurrentUser(user);
  }
  static quint64 noticeCount() { return QVUserModel::currentUser()->noticeCount; }

  std::shared_ptr<RecordingOpener> opener_ = std::make_shared<RecordingOpener>();
  NavigationController* stack_ = nullptr;
  // While held, the service's answers to read marks wait.
  tunora::test::Gate answers_;
};

// Page 0 gives n0 to n19 and page 1 gives n18 to n24, whose first two repeat, so only 5 rows are
// added: 20 + 5 = 25. The empty page 2 ends the list, and the first request carries no page
// parameter.
TEST_F(NotificationsTest, PagesOf20NewestFirstWithoutRepeats) {
  signIn("me", false);
  server.reply("GET", "notification", [](const ReceivedRequest& request) {
    const auto page = request.param("page").value_or("0");
    if (page == "0") return ApiReply::envelope(notices(0, 20));
    if (page == "1") return ApiReply::envelope(notices(18, 7));  // two repeats
    return ApiReply::envelope(nlohmann::json::array());
  });
  QVNotificationListVC* list = open();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(tunora::test::shownText(list->navigationItem().titleView()), "通知");
  EXPECT_EQ(tunora::test::shownText(list->navigationItem().rightItem()), "已阅");
  ASSERT_TRUE(waitUntil([&] { return rows(*list) == 20; }));
  list->notificationListVM()->tryLoadMoreData();
  ASSERT_TRUE(waitUntil([&] { return rows(*list) == 25; }));
  EXPECT_FALSE(list->notificationListVM()->isEnd()) << "a page of 7 does not end the list";
  list->notificationListVM()->tryLoadMoreData();
  ASSERT_TRUE(waitUntil([&] { return list->notificationListVM()->isEnd(); }));

  // Exactly three requests: no page is asked twice and nothing is sent after the end.
  const auto sent = server.received();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].param("orderBy"), "createTime DESC");
  EXPECT_EQ(sent[0].param("limit"), "20");
  EXPECT_FALSE(sent[0].param("page"));
  EXPECT_EQ(sent[1].param("page"), "1");
  EXPECT_EQ(sent[2].param("page"), "2");
}

// Unread rows are white, read rows are (235, 241, 241), and rows are 68 high.
TEST_F(NotificationsTest, UnreadAndReadLooks) {
  signIn("me", false);
  auto page = notices(0, 2);
  // Only row 1 is read, so rows 0 and 1 show the two looks.
  page[1]["hasRead"] = true;
  // Two and a half minutes from now, not the suite's shared time: the label must
  // read "2分钟前" however long the earlier cases of this process took.
  page[0]["createTime"] = QDateTime::currentSecsSinceEpoch() - 150;
  server.reply("GET", "notification", ApiReply::envelope(page));
  QVNotificationListVC* list = open();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(waitUntil([&] { return cell(*list, 1) != nullptr; }));
  EXPECT_EQ(cell(*list, 0)->backgroundColor(), QColor(Qt::white));
  EXPECT_EQ(cell(*list, 1)->backgroundColor(), QColor(235, 241, 241));
  EXPECT_EQ(cell(*list, 0)->nameLabel()->text(), "发送者0");
  EXPECT_EQ(cell(*list, 0)->contentLabel()->text(), "关注了你");
  EXPECT_EQ(cell(*list, 0)->dateLabel()->text(), "2分钟前");
  EXPECT_EQ(list->heightForRowAtIndexPath(*list->tableView(), IndexPath{0, 0}), 68);
}

// Covers 3 dropping to 2, and 0 that must stay 0 rather than wrap, since the count is unsigned.
TEST_F(NotificationsTest, ReadingAnUnreadNoticeLowersTheCountOnceTheServerAgrees) {
  struct Case {
    quint64 before;
    quint64 after;
  };
  for (const Case& entry : {Case{3, 2}, Case{0, 0}}) {
    SCOPED_TRACE(entry.before);
    signIn("me", false);
    setNoticeCount(entry.before);
    server.reply("GET", "notification", ApiReply::envelope(notices(1, 2)));
    // pass() runs before the answer, so while answers_ is held the answer waits there.
    server.reply("POST", "notification/n1/read", [this](const ReceivedRequest&) {
      answers_.pass();
      return ApiReply::envelope(notices(1, 1, true)[0]);
    });
    // Taken before opening because the received list keeps earlier cases' requests.
    const std::size_t before = requestsTo("notification/n1/read");
    QVNotificationListVC* list = open();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitUntil([&] { return cell(*list, 0) != nullptr; }));
    answers_.hold();
    // One tap marks the notice and opens its url; /user/s1 matches /user/:userId, hence userId s1
    // on the new screen.
    tunora::test::click(cell(*list, 0));
    EXPECT_TRUE(notice(*list, 0)->hasRead) << "at once";
    ASSERT_TRUE(waitUntil([&] { return stack_->screens().size() == 2; })) << "the target opens";
    EXPECT_EQ(static_cast<QVBaseVC*>(stack_->topScreen())->routeParameters().value("userId"), "s1");
    ASSERT_TRUE(waitUntil([&] { return requestsTo("notification/n1/read") == before + 1; }));
    ASSERT_TRUE(tunora::test::waitForMainQueue());
    EXPECT_EQ(noticeCount(), entry.before) << "nothing changes before the service answers";
    // The count worked out again is saved with the user.
    int saved = 0;
    // Observed just before release, so only saves caused by the answer are counted.
    const auto observation = platform::NotificationCenter::defaultCenter().addObserver(
        QVNotificationsSaveCurrentUser, [&saved](const platform::Notification&) { ++saved; });
    answers_.release();
    ASSERT_TRUE(waitUntil([&] { return saved > 0; }));
    EXPECT_EQ(noticeCount(), entry.after) << "lowered once, never below 0";
    // Dismissed so the next case presents a fresh list.
    stack_->dismissScreen(false);
    ASSERT_TRUE(dismissed());
  }
}

// The opener gets the url during the click, so no wait is needed before checking it; the only
// request is the list's GET and the count stays 4.
TEST_F(NotificationsTest, AReadNoticeSendsNothingButOpensAndWebAddressesOpenOutside) {
  signIn("me", false);
  setNoticeCount(4);
  auto page = notices(0, 1, true);
  page[0]["url"] = "https://example.org/活动";
  server.reply("GET", "notification", ApiReply::envelope(page));
  QVNotificationListVC* list = open();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(waitUntil([&] { return cell(*list, 0) != nullptr; }));
  tunora::test::click(cell(*list, 0));
  ASSERT_EQ(opener_->opened.size(), 1u);
  EXPECT_EQ(opener_->opened[0], QUrl("https://example.org/活动"));
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  EXPECT_EQ(server.receivedCount(), 1u) << "only the list";
  EXPECT_EQ(noticeCount(), 4u);
}

// The avatar opens the sender s3 without marking the notice or sending a read request.
TEST_F(NotificationsTest, AvatarOpensTheSenderAndLeavesTheNoticeUnread) {
  signIn("me", false);
  server.reply("GET", "notification", ApiReply::envelope(notices(3, 1)));
  QVNotificationListVC* list = open();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(waitUntil([&] { return cell(*list, 0) != nullptr; }));
  tunora::test::click(cell(*list, 0)->userAvatarBtn());
  ASSERT_TRUE(waitUntil([&] { return stack_->screens().size() == 2; }));
  EXPECT_EQ(static_cast<QVBaseVC*>(stack_->topScreen())->routeParameters().value("userId"), "s3");
  EXPECT_FALSE(notice(*list, 0)->hasRead);
  EXPECT_EQ(requestsTo("notification/n3/read"), 0u);

  // Out of sight under the sender's page, a memory warning stops the paging
  // for good; coming back loads the first page again.
  ASSERT_TRUE(waitUntil([&] { return !stack_->isTransitioning(); }));
  // With the list hidden under the sender's page, the warning unloads its view and sets
  // isMemoryWarning.
  window_.receiveMemoryWarning();
  EXPECT_TRUE(list->notificationListVM()->isMemoryWarning());
  EXPECT_FALSE(list->isViewLoaded());
  stack_->popScreen(false);
  // Popping back loads the view again and sends a second list request for the first page.
  ASSERT_TRUE(waitUntil([&] {
    return list->isViewLoaded() && requestsTo("notification") == 2u &&
           !list->notificationListVM()->isLoading();
  }));
  ASSERT_FALSE(list->notificationListVM()->isEnd());
  // After the warning, loading more sends nothing though the list is not at its end.
  list->notificationListVM()->tryLoadMoreData();
  EXPECT_EQ(requestsTo("notification"), 2u);
}

// A refused "已阅" shows the notices unread again.
TEST_F(NotificationsTest, ReadAllMarksEveryNoticeAndZeroesTheCountOnlyOnSuccess) {
  struct Case {
    bool success;
    quint64 after;
    QColor rowsAfter;
  };
  // success true leaves all three rows read with the read colour and a count of 0; false puts them
  // back to unread and white with 5.
  for (const Case& entry : {Case{true, 0, QColor(235, 241, 241)}, Case{false, 5, QColor(Qt::white)}}) {
    SCOPED_TRACE(entry.success);
    signIn("me", false);
    setNoticeCount(5);
    server.reply("GET", "notification", ApiReply::envelope(notices(0, 3)));
    // success is captured by value so each case's responder keeps its own flag.
    server.reply("POST", "notification/read_all", [this, success = entry.success](const ReceivedRequest&) {
      answers_.pass();
      return ApiReply::envelope({{"success", success}});
    });
    const std::size_t before = requestsTo("notification/read_all");
    QVNotificationListVC* list = open();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitUntil([&] { return rows(*list) == 3; }));
    // The list's own load is over, so what shows next is the marking's activity.
    ASSERT_TRUE(waitUntil([] { return !platform::NetworkActivityIndicator::shared().isVisible(); }));
    answers_.hold();
    tapRightBarButton(*list);
    for (int row = 0; row < 3; ++row) EXPECT_TRUE(notice(*list, row)->hasRead) << row;
    ASSERT_TRUE(waitUntil([&] { return requestsTo("notification/read_all") == before + 1; }));
    ASSERT_TRUE(tunora::test::waitForMainQueue());
    EXPECT_EQ(noticeCount(), 5u) << "nothing changes before the service answers";
    // The indicator is visible while the read_all answer is held.
    ASSERT_TRUE(platform::NetworkActivityIndicator::shared().isVisible());
    answers_.release();
    // The request layer hides its activity once the answer has been handled.
    ASSERT_TRUE(waitUntil([] { return !platform::NetworkActivityIndicator::shared().isVisible(); }));
    // Lets queued main-queue work from the answer finish before rows and count are checked.
    ASSERT_TRUE(tunora::test::waitForMainQueue());
    EXPECT_EQ(noticeCount(), entry.after);
    for (int row = 0; row < 3; ++row) {
      EXPECT_EQ(notice(*list, row)->hasRead, entry.success) << row;
      EXPECT_EQ(cell(*list, row)->backgroundColor(), entry.rowsAfter) << row;
    }
    stack_->dismissScreen(false);
    ASSERT_TRUE(dismissed());
  }
}

// A read mark is the user's own change: closing the list right after it must
// not lose it, nor the lowered count once the service agrees.
TEST_F(NotificationsTest, ReadMarksSentJustBeforeTheListClosesStillLowerTheCount) {
  struct Case {
    const char* action;
    std::string path;
    quint64 after;
  };
  // A single tap lowers 5 to 4; read_all sets 0.
  const Case cases[] = {{"tap the notice", "notification/n1/read", 4}, {"已阅", "notification/read_all", 0}};
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.action);
    signIn("me", false);
    setNoticeCount(5);
    server.reply("GET", "notification", ApiReply::envelope(notices(1, 2)));
    // Both paths get the same success envelope.
    server.reply("POST", entry.path, [this](const ReceivedRequest&) {
      answers_.pass();
      return ApiReply::envelope({{"success", true}});
    });
    const std::size_t before = requestsTo(entry.path);
    QVNotificationListVC* list = open();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitUntil([&] { return cell(*list, 0) != nullptr; }));
    answers_.hold();
    if (entry.path == "notification/read_all") {
      tapRightBarButton(*list);
    } else {
      tunora::test::click(cell(*list, 0));
    }
    ASSERT_TRUE(waitUntil([&] { return requestsTo(entry.path) == before + 1; }));
    // The QPointer turns null once the navigation stack is destroyed, so the wait below proves the
    // list is gone before the answer is released.
    const QPointer<NavigationController> gone = stack_;
    stack_->dismissScreen(false);
    ASSERT_TRUE(dismissed());
    ASSERT_TRUE(waitUntil([&] { return gone.isNull(); }));

    answers_.release();
    // The count still reaches its value after release; the streamed value shows it on timeout.
    ASSERT_TRUE(waitUntil([&] { return noticeCount() == entry.after; })) << noticeCount();
  }
}

}  // namespace
