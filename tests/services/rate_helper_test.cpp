/*
 * Tests when QVRateHelper asks for a rating and what its prompt does. The helper counts plays and
 * songs per app version in UserDefaults, and shouldShowRateAlert decides from those counts after
 * each count. The parameterised sequences replay what a caller does, and the fixed tests check
 * persistence, version changes and the shared instance. RateAlertTest presents the prompt on a
 * real window and swaps in a fake URL opener. That lets each of the three answers be pressed and
 * the URL it would open be checked.
 */
#include "services/QVRateHelper.h"

#include "QtPrinters.h"
#include "UiTestHelpers.h"
#include "platform/BuildSettings.h"
#include "platform/DeviceInfo.h"
#include "platform/UrlOpener.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using platform::UserDefaults;
using platform::ui::AlertAction;
using platform::ui::AlertController;
using tunora::test::click;
using tunora::test::findByText;
using tunora::test::waitUntil;

namespace {

// Removes all three stored keys, so a test starts with no counts and no rating record left by
// earlier tests.
void clearCounts() {
  for (const QString& key :
       {QVRateHelper::kPlayCountKey, QVRateHelper::kSongCountKey, QVRateHelper::kRatingKey}) {
    UserDefaults::remove(key);
  }
}

// Each step is what a caller does: count, then ask whether to prompt.
struct Step {
  // NewVersion replaces the helper instead of counting; its times and lastAsksForPrompt are
  // unused.
  enum Kind { Play, Song, NewVersion } kind;
  int times;
  // True when the final count of this step must make shouldShowRateAlert return true; every
  // earlier count in the step must return false.
  bool lastAsksForPrompt;
  const char* version = nullptr;  // for NewVersion
};

struct Sequence {
  const char* name;
  std::vector<Step> steps;
};

void PrintTo(const Sequence& sequence, std::ostream* out) { *out << sequence.name; }

class RateSequenceTest : public ::testing::TestWithParam<Sequence> {
 protected:
  // Counts live in UserDefaults rather than in the helper, so they must be cleared before each
  // sequence, or one sequence's counts would carry into the next.
  void SetUp() override { clearCounts(); }
};

TEST_P(RateSequenceTest, PromptsOncePerThreshold) {
  auto helper = std::make_unique<QVRateHelper>("1.0.0");
  int stepIndex = 0;
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE(::testing::Message() << "step " << stepIndex++);
    if (step.kind == Step::NewVersion) {
      // A helper built with another version reads only that version's entries, so it must start
      // with both counts at zero.
      helper = std::make_unique<QVRateHelper>(step.version);
      EXPECT_EQ(helper->playCount(), 0u);
      EXPECT_EQ(helper->songCount(), 0u);
      continue;
    }
    for (int i = 1; i <= step.times; ++i) {
      if (step.kind == Step::Play) {
        helper->addPlayCount();
      } else {
        helper->addSongCount();
      }
      const bool asks = helper->shouldShowRateAlert();
      // For example, TenthPlay's {Play, 9, false} expects false after all nine plays, and the
      // following {Play, 1, true} expects true on its single play. Then {Play, 5, false} expects
      // the prompt not to come back.
      EXPECT_EQ(asks, i == step.times && step.lastAsksForPrompt) << "after count " << i << " of this step";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, RateSequenceTest,
    ::testing::Values(
        Sequence{
            "TenthPlay",
            {{Step::Song, 2, false}, {Step::Play, 9, false}, {Step::Play, 1, true}, {Step::Play, 5, false}}},
        Sequence{"ThirdSongWithoutPlays",
                 {{Step::Song, 2, false}, {Step::Song, 1, true}, {Step::Song, 4, false}}},
        Sequence{"NewVersionStartsAgain",
                 {{Step::Play, 10, true},
                  {Step::NewVersion, 0, false, "1.1.0"},
                  {Step::Play, 9, false},
                  {Step::Play, 1, true},
                  {Step::Play, 1, false}}},
        Sequence{"SongsInANewVersionComeBackOnlyThere",
                 {{Step::Song, 3, true},
                  {Step::Song, 1, false},
                  {Step::NewVersion, 0, false, "2.0.0"},
                  {Step::Song, 2, false},
                  {Step::Song, 1, true}}},
        Sequence{"AFirstSongAfterThePromptBringsItBack",
                 {{Step::Play, 10, true}, {Step::Song, 1, true}, {Step::Play, 3, false}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RateHelper, KeepsOnlyTheCurrentVersionsCounts) {
  clearCounts();
  {
    QVRateHelper first("1.0.0");
    // The version passed in is stored with a "v" prefix, which is also the key in the stored count
    // maps.
    EXPECT_EQ(first.currentVersion(), "v1.0.0");
    for (int i = 0; i < 4; ++i) first.addPlayCount();
    first.addSongCount();
  }
  // A new helper for the same version reads the counts the destroyed one left in UserDefaults.
  QVRateHelper restarted("1.0.0");
  EXPECT_EQ(restarted.playCount(), 4u) << "counts survive a restart";
  EXPECT_EQ(restarted.songCount(), 1u);

  QVRateHelper upgraded("1.1.0");
  upgraded.addPlayCount();
  // Counting a play in 1.1.0 replaces the whole play map, so the 1.0.0 entry is gone.
  EXPECT_EQ(UserDefaults::value(QVRateHelper::kPlayCountKey).toMap(), (QVariantMap{{"v1.1.0", 1}}));
  EXPECT_EQ(UserDefaults::value(QVRateHelper::kSongCountKey).toMap(), (QVariantMap{{"v1.0.0", 1}}))
      << "the song counts stay until a song is counted in the new version";
}

TEST(RateHelper, ClearedDefaultsStartTheCountsAfresh) {
  clearCounts();
  QVRateHelper helper("1.0.0");
  for (int i = 0; i < 9; ++i) helper.addPlayCount();
  // Clearing the store under a live helper: the next count starts from zero, so nine earlier plays
  // plus one make 1, not 10.
  UserDefaults::removeAll();
  helper.addPlayCount();
  EXPECT_EQ(helper.playCount(), 1u) << "a long-lived helper holds no copy of the counts";
  EXPECT_FALSE(helper.shouldShowRateAlert());
}

TEST(RateHelper, SharedHelperFollowsTheAppVersion) {
  EXPECT_EQ(QVRateHelper::shared().currentVersion(), "v" + platform::BuildSettings::current().appVersion);
  // Both calls give the same address, so shared() returns one instance.
  EXPECT_EQ(&QVRateHelper::shared(), &QVRateHelper::shared());
}

// Records what would have been opened; knows a mail program only when told.
class FakeOpener : public platform::UrlOpener {
 public:
  explicit FakeOpener(bool hasMailProgram) : hasMailProgram_(hasMailProgram) {}
  bool openUrl(const QUrl& url) override {
    opened << url;
    return true;
  }
  // Refuses only mailto URLs, and only when built without a mail program; every other scheme can
  // be opened.
  bool canOpenUrl(const QUrl& url) override { return url.scheme() != "mailto" || hasMailProgram_; }
  QList<QUrl> opened;

 private:
  bool hasMailProgram_;
};

class RateAlertTest : public ::testing::Test {
 protected:
  // The screen sits inside a navigation controller on a visible key window, so alerts can be
  // presented from it and their buttons found by text.
  void SetUp() override {
    window_ = std::make_unique<platform::ui::Window>();
    screen_ = new platform::ui::ScreenController();
    window_->setRootScreen(new platform::ui::NavigationController(screen_));
    window_->makeKeyAndVisible();
  }
  // Restores the system opener so that later tests never send URLs to this test's fake.
  void TearDown() override { platform::UrlOpener::setShared(std::make_shared<platform::SystemUrlOpener>()); }

  std::shared_ptr<FakeOpener> installOpener(bool hasMailProgram) {
    auto opener = std::make_shared<FakeOpener>(hasMailProgram);
    platform::UrlOpener::setShared(opener);
    return opener;
  }

  AlertController* presentedAlert() const {
    return qobject_cast<AlertController*>(screen_->presentedScreen());
  }

  AlertController* showPrompt() {
    helper_.showRateAlertFromVC(screen_);
    // The helper keeps the screen it was asked to present from.
    EXPECT_EQ(helper_.vc(), screen_);
    // Presentation is not immediate, so the test polls for the alert instead of reading it right
    // away.
    EXPECT_TRUE(waitUntil([this] { return presentedAlert() != nullptr; }));
    return presentedAlert();
  }

  void press(const QString& action) {
    QWidget* button = findByText(window_.get(), action);
    ASSERT_NE(button, nullptr) << action.toStdString();
    click(button);
  }

  std::unique_ptr<platform::ui::Window> window_;
  platform::ui::ScreenController* screen_ = nullptr;
  // This version reappears as "v3.2.1" in the feedback mail's subject.
  QVRateHelper helper_{"3.2.1"};
};

TEST_F(RateAlertTest, PromptOffersThreeAnswers) {
  installOpener(true);
  AlertController* alert = showPrompt();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "给个好评鼓励一下吧~");
  EXPECT_TRUE(alert->message().isEmpty());
  std::vector<std::pair<QString, AlertAction::Style>> actions;
  for (const AlertAction& action : alert->actions()) actions.emplace_back(action.title, action.style);
  EXPECT_EQ(actions, (std::vector<std::pair<QString, AlertAction::Style>>{
                         {"残忍拒绝", AlertAction::Style::Cancel},
                         {"不错，给个好评！", AlertAction::Style::Default},
                         {"不好，我要吐槽！", AlertAction::Style::Default}}));
}

TEST_F(RateAlertTest, RefusingDoesNothing) {
  auto opener = installOpener(true);
  showPrompt();
  press("残忍拒绝");
  // waitForMainQueue runs any queued work, so an open deferred by the refusal would show up before
  // the empty check.
  ASSERT_TRUE(waitUntil([this] { return presentedAlert() == nullptr; }));
  ASSERT_TRUE(tunora::test::waitForMainQueue());
  EXPECT_TRUE(opener->opened.isEmpty());
}

TEST_F(RateAlertTest, PraiseOpensTheStorePage) {
  auto opener = installOpener(true);
  showPrompt();
  press("不错，给个好评！");
  ASSERT_TRUE(waitUntil([&] { return !opener->opened.isEmpty(); }));
  EXPECT_EQ(opener->opened, QList<QUrl>{helper_.storeUrl()});
  EXPECT_TRUE(
      helper_.storeUrl().toString().endsWith("id" + platform::BuildSettings::current().storeIdentifier));
}

TEST_F(RateAlertTest, ComplaintWritesAFeedbackMail) {
  auto opener = installOpener(true);
  showPrompt();
  press("不好，我要吐槽！");
  ASSERT_TRUE(waitUntil([&] { return !opener->opened.isEmpty(); }));
  const QUrl mail = opener->opened.front();
  EXPECT_EQ(mail.scheme(), "mailto");
  EXPECT_EQ(mail.path(), platform::BuildSettings::current().feedbackAddress);
  const QUrlQuery query(mail);
  EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), "Tunora v3.2.1 反馈");
  // The body is two CRLF pairs followed by the device model and system version.
  EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded),
            QString("\r\n\r\n%1 iOS %2")
                .arg(platform::DeviceInfo::modelName(), platform::DeviceInfo::systemVersion()));
  ASSERT_TRUE(tunora::test::waitForMainQueue());
  // When mail can be written, the complaint opens the mailto URL and presents no further alert.
  EXPECT_EQ(presentedAlert(), nullptr) << "no alert when mail can be written";
}

TEST_F(RateAlertTest, WithoutAMailProgramTheComplaintSaysSo) {
  auto opener = installOpener(false);
  showPrompt();
  press("不好，我要吐槽！");
  // Without a mail program, the complaint presents a second alert instead of opening anything; it
  // has one cancel-style action.
  ASSERT_TRUE(waitUntil([this] { return presentedAlert() && presentedAlert()->title() == "没有绑定邮箱~"; }));
  const auto& actions = presentedAlert()->actions();
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].title, "确定");
  EXPECT_EQ(actions[0].style, AlertAction::Style::Cancel);
  EXPECT_TRUE(opener->opened.isEmpty());
}

}  // namespace
