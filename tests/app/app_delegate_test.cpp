/*
 * Tests the app delegate against a loopback API server: launch builds the window, navigation stack
 * and services in a fixed order with reachability after the first frame, the intro shows at the
 * first launch only, device registration sends and stores push tokens, notifications and incoming
 * URLs are routed by app state, and a background session callback is kept until taken. The fixture
 * clears stored defaults, registers routes, records URL opening and makes the server answer device
 * posts; PushRoutingTest launches a delegate first.
 */
#include "LoopbackApiServer.h"
#include "RequestWaits.h"
#include "RoutingTestScreens.h"
#include "UiTestHelpers.h"
#include "UseLoopbackApi.h"
#include "app/QVAppDelegate.h"
#include "platform/AnalyticsClient.h"
#include "platform/CrashReporter.h"
#include "platform/FilePlaces.h"
#include "platform/PushNotifications.h"
#include "platform/ShareComponent.h"
#include "platform/UserDefaults.h"
#include "platform/ui/IntroView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Window.h"
#include "screens/QVPortraitNavigationController.h"
#include "screens/QVRouting.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using platform::UserDefaults;
using tunora::test::ApiReply;
using tunora::test::ReceivedRequest;
using tunora::test::routeOf;

// The API answers "device" by echoing the token it was sent, unless told
// not to.
class AppDelegateTest : public testing::Test {
 protected:
  void SetUp() override {
    // The user defaults outlive a test when the whole executable runs in one process.
    UserDefaults::remove(QVAppDelegate::kIntroFirstShowKey);
    UserDefaults::remove(QVAppDelegate::kDevicePushTokenKey);
    // Registers the test routes plus the home route the launch pushes, so the root screen can be
    // checked by route.
    tunora::test::registerTestRoutes();
    ScreenRouter::shared().registerRoute<tunora::test::RoutedScreen>("/home", "QVHomeVC");
    // URL opening is recorded instead of performed; TearDown puts the system opener back.
    opener_ = tunora::test::RecordingUrlOpener::install();
    // The reply holds the token only when echoToken_ is set and the request carried one; the token
    // tests expect the delegate to store a token only after its echo comes back.
    server_.reply("POST", "device", [this](const ReceivedRequest& request) {
      nlohmann::json device = nlohmann::json::object();
      if (echoToken_) {
        if (auto token = request.param("token")) device["token"] = *token;
      }
      return ApiReply::envelope(device);
    });
  }
  void TearDown() override { platform::UrlOpener::setShared(std::make_shared<platform::SystemUrlOpener>()); }

  std::vector<ReceivedRequest> deviceRequests() const {
    std::vector<ReceivedRequest> requests;
    // Only the device posts, in arrival order.
    for (const auto& request : server_.received()) {
      if (request.path == "device") requests.push_back(request);
    }
    return requests;
  }
  // Waits for the answer's handler to store the token.
  [[nodiscard]] static bool waitForStoredToken(const QString& token) {
    return tunora::test::waitUntil(
        [&] { return UserDefaults::value(QVAppDelegate::kDevicePushTokenKey).toString() == token; });
  }
  // Lets any request under way arrive before counting them.
  void expectNoMoreRequestsThan(std::size_t count) {
    ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
    EXPECT_EQ(server_.receivedCount(), count);
  }

  tunora::test::LoopbackApiServer server_;
  tunora::test::UseLoopbackApi useServer_{server_};
  // Read by the reply handler; a test turns it off before any request goes out.
  std::atomic<bool> echoToken_{true};
  std::shared_ptr<tunora::test::RecordingUrlOpener> opener_;
};

TEST_F(AppDelegateTest, LaunchBuildsTheWindowAndStartsEveryServiceInOrder) {
  // Set before launch so the checks before and after applicationDidBecomeActive show the badge
  // being cleared.
  platform::PushNotifications::shared().setIconBadgeNumber(3);
  QVAppDelegate delegate;
  EXPECT_TRUE(delegate.applicationDidFinishLaunching());

  platform::ui::Window* window = delegate.window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->size(), QSize(375, 667));
  EXPECT_EQ(platform::ui::Window::keyWindow(), window);
  // The navigation controller is the window's root and holds one screen, the home route.
  EXPECT_EQ(window->rootScreen(), delegate.navigationController());
  ASSERT_EQ(delegate.navigationController()->screens().size(), 1);
  EXPECT_EQ(routeOf(delegate.navigationController()->topScreen()), "/home");

  const auto* bar = delegate.navigationController()->navigationBar();
  EXPECT_EQ(bar->barTintColor(), QColor(0x1A, 0x1B, 0x1F));
  EXPECT_EQ(bar->style(), platform::ui::NavigationBar::Style::Black);
  // The tint is set on the default appearance too, so bars made later share it.
  EXPECT_EQ(platform::ui::NavigationBar::defaultAppearance().barTintColor, QColor(0x1A, 0x1B, 0x1F));

  const auto& analytics = platform::AnalyticsClient::shared();
  EXPECT_TRUE(analytics.isStarted());
  EXPECT_EQ(analytics.channel(), "App Store");
  EXPECT_TRUE(analytics.crashSignalReportsEnabled());
  EXPECT_TRUE(analytics.exceptionReportsEnabled());

  // The backup-exclusion step leaves this marker file in the data folder.
  EXPECT_TRUE(QFile::exists(platform::FilePlaces::dataFolder() + "/CACHEDIR.TAG"));

  using Type = platform::PushNotifications::Type;
  const auto& push = platform::PushNotifications::shared();
  EXPECT_EQ(push.registeredTypes(), Type::Badge | Type::Sound | Type::Alert);
  EXPECT_TRUE(push.remoteNotificationsRequested());

  EXPECT_TRUE(platform::CrashReporter::shared().isInstalled());

  // Becoming active clears the badge.
  EXPECT_EQ(push.iconBadgeNumber(), 3);
  delegate.applicationDidBecomeActive();
  EXPECT_EQ(push.iconBadgeNumber(), 0);
  EXPECT_EQ(delegate.applicationState(), QVAppDelegate::ApplicationState::Active);
}

// Logs each start-up step as it runs, with whether the stand-in it calls
// shows the step's effect right after it.
class RecordingDelegate : public QVAppDelegate {
 public:
  // Names in call order; a name gets a suffix when its effect check fails right after the step.
  std::vector<std::string> steps;

  void showIntro() override {
    // Read before the base call, so the intro counts only if the window was already visible before
    // the intro was shown.
    const bool windowShown = window() != nullptr && window()->isVisible();
    record(
        "intro", [this] { QVAppDelegate::showIntro(); },
        [this, windowShown] { return windowShown && introView()->isVisible(); });
  }
  void saveDevice(const std::optional<QString>& token) override {
    // The device step has no effect to check at once, since its request is answered later.
    record(
        "device", [this, &token] { QVAppDelegate::saveDevice(token); }, [] { return true; });
  }

 protected:
  void setUpAnalytics() override {
    record(
        "analytics", [this] { QVAppDelegate::setUpAnalytics(); },
        [] { return platform::AnalyticsClient::shared().isStarted(); });
  }
  void setUpNavigationBar() override {
    record(
        "navigation bar", [this] { QVAppDelegate::setUpNavigationBar(); },
        [] {
          return platform::ui::NavigationBar::defaultAppearance().barTintColor == QColor(0x1A, 0x1B, 0x1F);
        });
  }
  void setUpICloud() override {
    record(
        "backup exclusion", [this] { QVAppDelegate::setUpICloud(); },
        [] { return QFile::exists(platform::FilePlaces::dataFolder() + "/CACHEDIR.TAG"); });
  }
  void setUpAPNs() override {
    record(
        "notifications", [this] { QVAppDelegate::setUpAPNs(); },
        [] { return platform::PushNotifications::shared().remoteNotificationsRequested(); });
  }
  void setUpShare() override {
    record(
        "share", [this] { QVAppDelegate::setUpShare(); },
        [] {
          return platform::ShareComponent::shared().isRegistered(platform::ShareComponent::Service::QQ);
        });
  }
  void setUpCrashReporting() override {
    record(
        "crash reporting", [this] { QVAppDelegate::setUpCrashReporting(); },
        [] { return platform::CrashReporter::shared().isInstalled(); });
  }
  void setUpNetReachability() override {
    record(
        "reachability", [this] { QVAppDelegate::setUpNetReachability(); },
        [this] {
          // Needs the first frame drawn and the badge cleared, which the first test shows happens
          // at applicationDidBecomeActive, so a reachability step run too early gets the suffix.
          return window()->hasShownFirstFrame() &&
                 platform::PushNotifications::shared().iconBadgeNumber() == 0;
        });
  }

 private:
  template <class Step, class Effect>
  void record(const std::string& name, Step step, Effect effect) {
    // The effect is checked right after the step, before any later step runs.
    step();
    steps.push_back(effect() ? name : name + " without its effect");
  }
};

TEST_F(AppDelegateTest, LaunchRunsItsStepsInOrderAndReachabilityAfterTheFirstFrame) {
  // A nonzero badge, so the reachability effect can see it cleared.
  platform::PushNotifications::shared().setIconBadgeNumber(2);
  RecordingDelegate delegate;
  delegate.applicationDidFinishLaunching();
  delegate.applicationDidBecomeActive();
  const std::vector<std::string> launch = {"intro",          "device",           "analytics",
                                           "navigation bar", "backup exclusion", "notifications",
                                           "share",          "crash reporting"};
  EXPECT_EQ(delegate.steps, launch) << "nothing waits for the first frame but reachability";

  // Reachability runs after launch returns, so the test waits for one more step than the launch
  // list.
  ASSERT_TRUE(tunora::test::waitUntil([&] { return delegate.steps.size() > launch.size(); }));
  EXPECT_EQ(delegate.steps.back(), "reachability");
  // Exactly one extra step: reachability does not run twice.
  EXPECT_EQ(delegate.steps.size(), launch.size() + 1);
}

TEST_F(AppDelegateTest, TheIntroShowsAtTheFirstLaunchOnly) {
  {
    // Scoped so the first delegate and its window are gone before the second launch reads the
    // stored flag.
    QVAppDelegate first;
    first.applicationDidFinishLaunching();
    EXPECT_TRUE(UserDefaults::value(QVAppDelegate::kIntroFirstShowKey).toBool());
    platform::ui::IntroView* intro = first.introView();
    EXPECT_EQ(intro->parentWidget(), first.window());
    EXPECT_TRUE(intro->isVisible());
    EXPECT_EQ(intro->geometry(), first.window()->rect());
    ASSERT_EQ(intro->pageCount(), 5);
    const QWidget* pageControl = intro->pageControl();
    // The page control's top sits 30 pixels above the intro's bottom edge.
    EXPECT_EQ(intro->height() - pageControl->y(), 30);
    EXPECT_EQ(intro->pageControl()->colors().pageIndicator, QColor(Qt::lightGray));
    EXPECT_EQ(intro->pageControl()->colors().currentPageIndicator, QColor(Qt::darkGray));
    EXPECT_EQ(tunora::test::findByName(first.window(), "introView"), intro);
  }
  QVAppDelegate later;
  later.applicationDidFinishLaunching();
  // The flag stored by the first launch keeps the intro from being added.
  EXPECT_EQ(tunora::test::findByName(later.window(), "introView"), nullptr);
}

TEST_F(AppDelegateTest, EveryLaunchRegistersTheDeviceWithoutAToken) {
  // Requests accumulate on the server, so launch n waits for n device posts and checks the last.
  for (int launch = 1; launch <= 2; ++launch) {
    QVAppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(server_.waitForRequests(static_cast<std::size_t>(launch)));
    const auto requests = deviceRequests();
    ASSERT_EQ(requests.size(), static_cast<std::size_t>(launch));
    const ReceivedRequest& device = requests.back();
    EXPECT_EQ(device.method, "POST");
    EXPECT_TRUE(device.signatureValid);
    EXPECT_FALSE(device.param("token").has_value()) << "launch " << launch;
    EXPECT_EQ(device.param("channel"), "App Store");
    EXPECT_TRUE(device.param("deviceKey").has_value());
  }
  // With no token ever echoed, nothing is stored.
  EXPECT_FALSE(UserDefaults::contains(QVAppDelegate::kDevicePushTokenKey));
}

TEST_F(AppDelegateTest, APushTokenIsSentOnceTheApiHasEchoedIt) {
  QVAppDelegate delegate;
  // The token bytes reach the API as their lowercase hex text.
  const QByteArray token = QByteArray::fromHex("0a1bff00c4");

  delegate.didRegisterForRemoteNotifications(token);
  ASSERT_TRUE(server_.waitForRequests(1));
  EXPECT_EQ(deviceRequests().at(0).param("token"), "0a1bff00c4");
  // Only after the echo is stored does a repeat of this token count as already sent.
  ASSERT_TRUE(waitForStoredToken("0a1bff00c4"));

  // The same token again: nothing to tell the API.
  delegate.didRegisterForRemoteNotifications(token);
  expectNoMoreRequestsThan(1);

  // A new token is sent.
  delegate.didRegisterForRemoteNotifications(QByteArray::fromHex("beef"));
  ASSERT_TRUE(server_.waitForRequests(2));
  EXPECT_EQ(deviceRequests().at(1).param("token"), "beef");
  EXPECT_TRUE(waitForStoredToken("beef"));
}

TEST_F(AppDelegateTest, ATokenTheApiDidNotEchoIsSentAgainAtTheNextHandOver) {
  // A different token is stored and the server will not echo, so the stored value stays unchanged
  // and each hand-over of the new token is sent.
  UserDefaults::setValue(QVAppDelegate::kDevicePushTokenKey, "0001");
  echoToken_ = false;
  QVAppDelegate delegate;

  delegate.didRegisterForRemoteNotifications(QByteArray::fromHex("abcd"));
  delegate.didRegisterForRemoteNotifications(QByteArray::fromHex("abcd"));
  ASSERT_TRUE(server_.waitForRequests(2));
  for (const auto& request : deviceRequests()) EXPECT_EQ(request.param("token"), "abcd");
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  // An unechoed reply leaves the earlier token in place.
  EXPECT_EQ(UserDefaults::value(QVAppDelegate::kDevicePushTokenKey).toString(), "0001");
}

TEST_F(AppDelegateTest, AnEmptyTokenIsSentAsNoTokenAndNeverStored) {
  QVAppDelegate delegate;
  // An empty push token and an empty saveDevice argument both go out without a token parameter.
  delegate.didRegisterForRemoteNotifications(QByteArray());
  delegate.saveDevice(QString());
  ASSERT_TRUE(server_.waitForRequests(2));
  for (const auto& request : deviceRequests()) EXPECT_FALSE(request.param("token").has_value());
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  EXPECT_FALSE(UserDefaults::contains(QVAppDelegate::kDevicePushTokenKey));
}

TEST_F(AppDelegateTest, PushTokenTextIsLowerCaseHexWithoutSeparators) {
  // fromHex skips the space, so four bytes come back as eight lowercase digits.
  EXPECT_EQ(QVAppDelegate::pushTokenText(QByteArray::fromHex("00FFa0 5B")), "00ffa05b");
  EXPECT_EQ(QVAppDelegate::pushTokenText(QByteArray()), "");
}

// Launches a delegate before each test and keeps its main navigation controller.
class PushRoutingTest : public AppDelegateTest {
 protected:
  void SetUp() override {
    AppDelegateTest::SetUp();
    delegate_.applicationDidFinishLaunching();
    main_ = delegate_.navigationController();
  }
  // Waits for push or present animations to finish before screens are counted.
  void settle(platform::ui::NavigationController* stack) {
    ASSERT_TRUE(tunora::test::waitUntil([&] { return !stack->isTransitioning(); }));
  }
  // A notification payload with a badge and the url to route.
  static QVariantMap payload(const QString& url) {
    return {{"aps", QVariantMap{{"badge", 1}}}, {"url", url}};
  }

  QVAppDelegate delegate_;
  QVPortraitNavigationController* main_ = nullptr;
};

TEST_F(PushRoutingTest, ANotificationTappedFromOutsideOpensItsRouteOnTheMainStack) {
  // Backgrounded, so the tapped notification is routed.
  delegate_.applicationDidEnterBackground();
  delegate_.didReceiveRemoteNotification(payload("/song/77"));
  settle(main_);
  ASSERT_EQ(main_->screens().size(), 2);
  EXPECT_EQ(routeOf(main_->topScreen()), "/song/77");
}

TEST_F(PushRoutingTest, ANotificationGoesIntoAnOpenModalStack) {
  // Opens a route modally; the notification must go to this stack, not to main_.
  presentViewControllerWithRoute(*main_, "/login");
  auto* modal = qobject_cast<platform::ui::NavigationController*>(main_->presentedScreen());
  ASSERT_NE(modal, nullptr);

  // Resigning active is enough for routing, like entering the background.
  delegate_.applicationWillResignActive();
  delegate_.didReceiveRemoteNotification(payload("/song/5"));
  settle(modal);
  ASSERT_EQ(modal->screens().size(), 2);
  EXPECT_EQ(routeOf(modal->topScreen()), "/song/5");
  EXPECT_EQ(main_->screens().size(), 1);
}

TEST_F(PushRoutingTest, AWebAddressOpensOutside) {
  delegate_.applicationDidEnterBackground();
  // A web address goes to the recorded opener, not onto a stack.
  delegate_.didReceiveRemoteNotification(payload("https://example.com/event/1"));
  ASSERT_EQ(opener_->opened().size(), 1);
  EXPECT_EQ(opener_->opened().first(), QUrl("https://example.com/event/1"));
  EXPECT_EQ(main_->screens().size(), 1);
}

TEST_F(PushRoutingTest, NotificationsWhileActiveOrWithoutUrlAreNotRouted) {
  // While active nothing is routed; in the background a payload without url, or with an empty one,
  // is ignored too.
  delegate_.applicationDidBecomeActive();
  delegate_.didReceiveRemoteNotification(payload("/song/1"));
  delegate_.applicationDidEnterBackground();
  delegate_.didReceiveRemoteNotification({{"aps", QVariantMap{{"alert", "hi"}}}});
  delegate_.didReceiveRemoteNotification(payload(""));
  settle(main_);
  EXPECT_EQ(main_->screens().size(), 1);
  EXPECT_EQ(main_->presentedScreen(), nullptr);
}

TEST_F(PushRoutingTest, AnIncomingUrlThatIsARouteIsAnsweredHandledWithoutOpeningIt) {
  struct Case {
    const char* url;
    bool handled;
  };
  // Routes that resolve report handled while unknown paths and other schemes do not; none of them
  // opens a screen here.
  const Case cases[] = {
      {"tunora://song/9", true},
      {"tunora://user/2/", true},
      {"tunora://nothing/here", false},
      {"wx0123456789://platformId=wechat", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(delegate_.openURL(QUrl(c.url), "com.example.chat", {}), c.handled) << c.url;
  }
  settle(main_);
  EXPECT_EQ(main_->screens().size(), 1);
  EXPECT_EQ(main_->presentedScreen(), nullptr);
}

TEST(AppDelegateBackgroundSession, KeepsTheHandedOverCallbackUntilTakenOnce) {
  QVAppDelegate delegate;
  int calls = 0;
  // Empty until a session hands over its callback.
  EXPECT_FALSE(delegate.backgroundURLSessionCompletionHandler());
  delegate.handleEventsForBackgroundURLSession("com.tunora.downloads", [&calls] { ++calls; });
  ASSERT_TRUE(delegate.backgroundURLSessionCompletionHandler());

  // Taking it from BackgroundSessionEvents empties the delegate's view too, and a second take gets
  // nothing.
  auto handler = platform::BackgroundSessionEvents::takeCompletionHandler();
  ASSERT_TRUE(handler);
  handler();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(delegate.backgroundURLSessionCompletionHandler());
  EXPECT_FALSE(platform::BackgroundSessionEvents::takeCompletionHandler());
}

}  // namespace
