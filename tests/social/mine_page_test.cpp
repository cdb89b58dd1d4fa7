/*
 * Tests the signed-in user's own page (QVMineVC) against a fake server and the shared draft store.
 * The fixture registers CreationStartScreen under the lyric-edit route so that opening a draft can
 * be inspected, empties the draft store, and answers every GET "song" with 20 songs. Each test
 * signs a user in, may save drafts, opens "/mine" and waits for the header and song grid. It then
 * drives tabs, navigation, alerts and memory warnings. Helpers count requests by path, cover and
 * uncover the page, and find the alert it shows.
 */
#include "CreationStartScreen.h"
#include "RequestWaits.h"
#include "RoutingTestScreens.h"
#include "SocialScreenFixture.h"
#include "StoredFiles.h"
#include "TrackedRecords.h"
#include "making/QVDraftHelper.h"
#include "platform/CredentialStore.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "screens/Routes.h"
#include "social/QVLoginVC.h"
#include "social/QVMineVC.h"
#include "social/QVUserRelationListVC.h"

#include <QLabel>

using platform::ui::NavigationController;
using tunora::test::ApiReply;
using tunora::test::click;
using tunora::test::filesHolding;
using tunora::test::waitUntil;

namespace {

// Token saved by signInMe; the sign-out test checks that no file on disk still holds it.
constexpr const char* kToken = "mine-token-7";

// Builds a tune with the given id, a fixed name and one timed lyric line, for building drafts.
std::shared_ptr<QVTuneModel> tune(const QString& id) {
  auto made = std::make_shared<QVTuneModel>();
  made->_id = id;
  made->name = QStringLiteral("小星星");
  made->lrc = QStringLiteral("[00:01.00]一闪一闪亮晶晶");
  return made;
}

std::shared_ptr<QVSingerModel> singer(const QString& id) {
  auto made = std::make_shared<QVSingerModel>();
  made->_id = id;
  made->name = QStringLiteral("小夏");
  return made;
}

// Leaves the shared draft store with no drafts.
void removeAllDrafts() {
  // The store removes only its current draft, so each pass makes the first draft current by
  // setting its tune and singer, then removes it; the loop ends once drafts() is empty.
  QVDraftHelper& store = QVDraftHelper::shared();
  while (!store.drafts().empty()) {
    const auto draft = store.drafts().front();
    store.clearCurrentDraft();
    store.setTune(*draft->tune);
    store.setSinger(*draft->singer);
    store.removeCurrentDraft();
  }
  // Leaves no current draft, so the next saveDraft or page load starts from nothing selected.
  store.clearCurrentDraft();
}

// Saves a draft of the pair with every field set, and a cover.
void saveDraft(const QString& tuneId, const QString& singerId) {
  QVDraftHelper& store = QVDraftHelper::shared();
  // Cleared first so this draft takes no field from whatever draft was current before.
  store.clearCurrentDraft();
  store.setTune(*tune(tuneId));
  store.setSinger(*singer(singerId));
  auto line = std::make_shared<QVLyricModel>();
  line->lyric = QStringLiteral("新的一句");
  store.saveEditLyrics({line});
  store.saveName(QStringLiteral("草稿名"));
  store.saveIntro(QStringLiteral("简介"));
  // The event id goes straight onto the current draft before it is saved; the editor test checks
  // that it is not carried into the song.
  store.currentDraft()->eventId = QStringLiteral("event-1");
  store.saveCurrentDraft();
  // 40x40 cover; the editor test expects exactly this size in the song it receives.
  QImage cover(40, 40, QImage::Format_RGB32);
  cover.fill(Qt::red);
  store.saveCoverImage(cover);
  // Polled because the cover may not be readable as soon as saveCoverImage returns; a failing
  // ASSERT here only returns from this helper, not from the test.
  ASSERT_TRUE(waitUntil([&] { return !store.imageForDraft(*store.currentDraft()).isNull(); }));
  store.clearCurrentDraft();
}

// Song objects with ids "s0" up to "s<count-1>", so songs(3) gives s0, s1, s2; the fixture serves
// 20, matching the stored songCount.
nlohmann::json songs(int count) {
  auto list = nlohmann::json::array();
  for (int i = 0; i < count; ++i) list.push_back({{"_id", "s" + std::to_string(i)}, {"name", "我的歌"}});
  return list;
}

class MinePageTest : public tunora::test::SocialScreenTest {
 protected:
  // The route must exist before any page opens the editor; drafts are cleared and needReload reset
  // so the reload test starts from false.
  MinePageTest() {
    ScreenRouter::shared().registerRoute<tunora::test::CreationStartScreen>(Routes::kLyricEdit,
                                                                            "QVLyricEditVC");
    removeAllDrafts();
    QVDraftHelper::shared().needReload = false;
    server.reply("GET", "song", ApiReply::envelope(songs(20)));
  }

  // The signed-in user as stored on the device.
  void signInMe() {
    // Id "me" is what the song requests must send as ownerId; songCount 20 is what the header
    // label shows.
    auto user = signIn("me", false, kToken);
    user->nickname = QStringLiteral("小满");
    user->songCount = 20;
    user->followeeCount = 5;
    QVUserModel::saveCurrentUser(user);
  }
  // Returns null when no stack comes back, its top screen is no QVMineVC, or the header and songs
  // never appear; ADD_FAILURE marks the test failed without stopping it, so callers ASSERT on the
  // result.
  QVMineVC* open() {
    stack_ = present("/mine");
    auto* page = stack_ != nullptr ? qobject_cast<QVMineVC*>(stack_->topScreen()) : nullptr;
    if (page != nullptr &&
        !waitUntil([&] { return page->mineHeaderView() != nullptr && itemCount(*page) > 0; })) {
      ADD_FAILURE() << "the page showed no header and no songs";
      return nullptr;
    }
    return page;
  }
  // Counts the song section, which also holds the drafts while the drafts tab is selected.
  static int itemCount(QVMineVC& page) {
    return page.numberOfItemsInSection(*page.collectionView(), QVMineVC::SongSection);
  }
  // Matches the exact path; query values such as ownerId are read through param, not the path.
  std::size_t requestsTo(const std::string& path) const {
    std::size_t count = 0;
    for (const auto& request : server.received()) count += request.path == path ? 1 : 0;
    return count;
  }
  // Signed in with one saved draft, the page open on its drafts tab.
  QVMineVC* openOnOneDraft() {
    signInMe();
    saveDraft("t1", "s1");
    QVMineVC* page = open();
    if (page == nullptr) return nullptr;
    click(page->mineHeaderView()->draftButton());
    return waitUntil([&] { return itemCount(*page) == 1; }) ? page : nullptr;
  }
  // Pushes a screen over the page, runs `whileCovered` and goes back to it.
  void coverAndReturn(QVMineVC& page, const std::function<void()>& whileCovered = {}) {
    // Pushed and popped without animation; waiting for the page to be back in the window lets its
    // appearance handling run before the caller checks reloads.
    auto* cover = new tunora::test::RoutedScreen;
    stack_->pushScreen(cover, false);
    ASSERT_TRUE(waitUntil([&] { return cover->isViewInWindow(); }));
    if (whileCovered) whileCovered();
    stack_->popScreen(false);
    ASSERT_TRUE(waitUntil([&] { return page.isViewInWindow(); }));
  }
  // The alert shown over `page`, or null when none is.
  [[nodiscard]] platform::ui::AlertController* alertOver(QVMineVC& page) {
    platform::ui::AlertController* alert = nullptr;
    // Polled because presentation may not be immediate; null if no AlertController is in the
    // window before the wait ends.
    const bool shown = waitUntil([&] {
      alert = qobject_cast<platform::ui::AlertController*>(page.presentedScreen());
      return alert != nullptr && alert->isViewInWindow();
    });
    return shown ? alert : nullptr;
  }

  // Set only by open(), so coverAndReturn and the tests that use it need open() to have run first.
  NavigationController* stack_ = nullptr;
};

TEST_F(MinePageTest, HeaderShowsTheStoredUserAndTheGridTheirSongs) {
  signInMe();
  saveDraft("t1", "s1");
  saveDraft("t2", "s2");
  QVMineVC* page = open();
  ASSERT_NE(page, nullptr);
  QVMineHeaderView* header = page->mineHeaderView();
  EXPECT_EQ(header->nameLabel()->text(), "小满");
  EXPECT_EQ(header->songCountLabel()->text(), "20");
  EXPECT_EQ(header->draftCountLabel()->text(), "2");
  EXPECT_EQ(tunora::test::shownText(page->navigationItem().rightItem()), "退出");
  EXPECT_EQ(itemCount(*page), 20);
  // The header is filled from the stored user, so no user request goes out.
  EXPECT_EQ(requestsTo("user/me"), 0u) << "the page asks for no user";
  for (const auto& request : server.received()) {
    if (request.path == "song") {
      EXPECT_EQ(request.param("ownerId"), "me");
    }
  }
  const QRect bar = header->bottomCoverView()->geometry();
  // The song button fills the left half of the bottom bar; a bar 375 wide gives width 187 by
  // integer division. QRect::right() is width-1, so the draft button ends at the bar's edge.
  EXPECT_EQ(header->songButton()->geometry(), QRect(0, 0, bar.width() / 2, bar.height()));
  EXPECT_EQ(header->draftButton()->geometry().right(), bar.width() - 1);

  // A save of the stored user anywhere shows at once.
  auto stored = QVUserModel::currentUser();
  stored->songCount = 21;
  QVUserModel::saveCurrentUser(stored);
  EXPECT_TRUE(waitUntil([&] { return header->songCountLabel()->text() == "21"; }));

  click(header->followingBtn());
  // Two screens: the page and the followee list pushed over it.
  ASSERT_TRUE(waitUntil([&] { return stack_->screens().size() == 2; }));
  auto* list = qobject_cast<QVUserFolloweeListVC*>(stack_->topScreen());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->relationViewModel()->userId, "me");
}

TEST_F(MinePageTest, TabsSwitchListsAndKeepEachOffset) {
  signInMe();
  QVMineVC* page = open();
  ASSERT_NE(page, nullptr);
  auto* grid = page->collectionView();
  // Offset 300 on the songs tab; the drafts tab starts at 0 and returning to songs restores 300,
  // so each tab keeps its own offset.
  grid->setContentOffset({0, 300});
  ASSERT_EQ(grid->contentOffset().y(), 300);

  click(page->mineHeaderView() ? page->mineHeaderView()->draftButton() : nullptr);
  EXPECT_EQ(page->selectedTabIndex(), QVMineVC::DraftTab);
  EXPECT_EQ(page->listViewModel(), page->draftListViewModel());
  EXPECT_EQ(grid->contentOffset().y(), 0) << "the drafts begin at their top";
  EXPECT_TRUE(waitUntil([&] { return itemCount(*page) == 0; })) << "no drafts saved";
  EXPECT_EQ(page->mineHeaderView()->draftCountLabel()->text(), "0");

  click(page->mineHeaderView()->songButton());
  EXPECT_EQ(page->selectedTabIndex(), QVMineVC::SongTab);
  EXPECT_EQ(page->listViewModel(), page->songListViewModel());
  EXPECT_EQ(grid->contentOffset().y(), 300) << "the songs where they were left";
}

TEST_F(MinePageTest, ComingBackReloadsBothListsOnlyAfterADraftChanged) {
  signInMe();
  QVMineVC* page = open();
  ASSERT_NE(page, nullptr);
  // Baseline after opening; the saved draft sets needReload, which the page should act on when it
  // reappears.
  const std::size_t firstLoads = requestsTo("song");
  saveDraft("t1", "s1");
  ASSERT_TRUE(QVDraftHelper::shared().needReload);

  // Reappearing resets needReload and loads the songs once more and the drafts too.
  coverAndReturn(*page);
  EXPECT_FALSE(QVDraftHelper::shared().needReload);
  EXPECT_TRUE(waitUntil([&] { return requestsTo("song") == firstLoads + 1; }));
  EXPECT_EQ(page->draftListViewModel()->objects()->size(), 1u) << "the drafts are loaded too";

  coverAndReturn(*page);
  // Waits for in-flight requests so a late reload would be counted.
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  EXPECT_EQ(requestsTo("song"), firstLoads + 1) << "no change, no reload";
}

TEST_F(MinePageTest, ADraftBeginsASongWithTuneSingerCoverAndLinesOnlyInTheEditor) {
  QVMineVC* page = openOnOneDraft();
  ASSERT_NE(page, nullptr);

  // Drafts sit in SongSection while the drafts tab is shown; item 0 is the only draft.
  page->didSelectItemAtIndexPath(*page->collectionView(), {QVMineVC::SongSection, 0});
  ASSERT_TRUE(waitUntil([&] { return stack_->screens().size() == 2; }));
  auto* editor = dynamic_cast<tunora::test::CreationStartScreen*>(stack_->topScreen());
  ASSERT_NE(editor, nullptr) << "the lyric editor";
  ASSERT_TRUE(editor->start);
  const QVCreationStart& song = *editor->start;
  ASSERT_TRUE(song.tune);
  EXPECT_EQ(song.tune->_id, "t1");
  ASSERT_TRUE(song.singer);
  EXPECT_EQ(song.singer->_id, "s1");
  EXPECT_EQ(song.coverImage.size(), QSize(40, 40));
  ASSERT_EQ(song.editLyrics.size(), 1u);
  EXPECT_EQ(song.editLyrics[0]->lyric, "新的一句");
  EXPECT_FALSE(song.eventId) << "the draft's event stays out of the song";
  EXPECT_TRUE(waitUntil([] { return !tunora::test::trackedRecords("mine_song.draft.click").empty(); }));

  // Refusing a download comes back to the page; once the page is gone the
  // closure does nothing.
  const auto back = editor->backToStart;
  ASSERT_TRUE(back);
  back();
  EXPECT_TRUE(waitUntil([&] { return stack_->topScreen() == page; }));
  stack_->dismissScreen(false);
  ASSERT_TRUE(dismissed());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  back();
}

TEST_F(MinePageTest, SignOutAsksSendsNothingAndLeavesNothingOnDisk) {
  signInMe();
  QVMineVC* page = open();
  ASSERT_NE(page, nullptr);
  // Precondition that makes the empty-file check below meaningful.
  ASSERT_FALSE(filesHolding("小满").isEmpty()) << "the stored user must reach the settings file";
  int removals = 0;
  const auto observation = platform::NotificationCenter::defaultCenter().addObserver(
      QVNotificationsSaveCurrentUser,
      [&](const platform::Notification& note) { removals += note.object.has_value() ? 0 : 1; });
  const std::size_t sent = server.receivedCount();

  // First round cancels, second confirms; the alert is reopened from the right item each round.
  for (const char* choice : {"取消", "退出"}) {
    click(page->navigationItem().rightItem());
    platform::ui::AlertController* alert = alertOver(*page);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), "是否确认退出");
    if (QString(choice) == "取消") {
      // QPointer turns null when the alert is destroyed, which marks its dismissal.
      const QPointer<platform::ui::AlertController> shown(alert);
      click(tunora::test::findByText(alert->view(), choice));
      ASSERT_TRUE(waitUntil([&] { return shown.isNull(); }));
      EXPECT_TRUE(QVUserModel::currentUser()) << "取消 keeps the user";
      continue;
    }
    click(tunora::test::findByText(alert->view(), choice));
  }
  // Confirming closes the page.
  ASSERT_TRUE(dismissed());
  EXPECT_FALSE(QVUserModel::currentUser());
  EXPECT_TRUE(waitUntil([&] { return removals == 1; })) << "the removal is announced";
  EXPECT_FALSE(platform::CredentialStore::shared()->read("QVUser.token"))
      << "the token is wiped once announced";
  EXPECT_EQ(filesHolding("小满"), QStringList());
  EXPECT_EQ(filesHolding(kToken), QStringList());
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  // The baseline was taken after opening, so any request made while signing out would raise the
  // count.
  EXPECT_EQ(server.receivedCount(), sent) << "signing out sends nothing";
}

TEST_F(MinePageTest, OutOfSightAMemoryWarningBringsThePageBackOnItsSongsKeepingTheDrafts) {
  QVMineVC* page = openOnOneDraft();
  ASSERT_NE(page, nullptr);
  const auto drafts = page->draftListViewModel();
  const auto songs = page->songListViewModel();
  const std::size_t loads = requestsTo("song");

  coverAndReturn(*page, [&] {
    // The warning unloads the covered page's view; returning loads it again on the songs tab.
    window_.receiveMemoryWarning();
    EXPECT_FALSE(page->isViewLoaded());
  });
  EXPECT_EQ(page->selectedTabIndex(), QVMineVC::SongTab);
  EXPECT_EQ(page->listViewModel(), page->songListViewModel());
  EXPECT_NE(page->songListViewModel(), songs) << "a new song list";
  EXPECT_EQ(page->draftListViewModel(), drafts) << "the drafts are kept";
  // Only the song list is rebuilt, so exactly one new song request follows.
  EXPECT_TRUE(waitUntil([&] { return requestsTo("song") == loads + 1 && itemCount(*page) == 20; }));
}

TEST_F(MinePageTest, OpenedSignedOutGoesToSignInAndListsNoSongs) {
  // Presented (the home page's way) or pushed (a notice's or banner's route).
  for (const bool pushed : {false, true}) {
    if (pushed) {
      pushViewControllerWithRoute(*rootStack_, "/mine");
    } else {
      presentViewControllerWithRoute(*root_, "/mine");
    }
    EXPECT_TRUE(waitUntil([&] {
      // The sign-in screen arrives in its own navigation stack presented over the root stack.
      auto* stack = qobject_cast<NavigationController*>(rootStack_->presentedScreen());
      auto* login = stack != nullptr ? qobject_cast<QVLoginVC*>(stack->topScreen()) : nullptr;
      return login != nullptr && login->appearance() == platform::ui::ScreenController::Appearance::Appeared;
    })) << "the sign-in screen takes the page's place; pushed: "
        << pushed;
    // Whether pushed or presented, the page leaves and the root stack is back to one screen.
    EXPECT_TRUE(waitUntil([&] { return rootStack_->screens().size() == 1; })) << "the page is gone";
    ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
    EXPECT_EQ(requestsTo("song"), 0u) << "no list of everyone's songs";
    rootStack_->dismissScreen(false);
    ASSERT_TRUE(dismissed());
  }
}

}  // namespace
