/*
 * At launch the window is built around the lazily made main stack, the intro is shown on a first
 * run, and the start-up steps run, beginning with a device registration that has no token. The
 * push token arrives later through didRegisterForRemoteNotifications and is registered again as
 * hex text. The state callbacks only record state_, which push handling reads to decide whether to
 * open a notification's URL. The stack and intro are held by QPointer, so the destructor deletes
 * only what the window has not adopted and what no one has deleted yet.
 */
#include "app/QVAppDelegate.h"

#include "app/NavigationBarAppearance.h"
#include "app/QVAPNsHelper.h"
#include "app/QVICloudHelper.h"
#include "model/QVDeviceModel.h"
#include "network/QVDeviceSaveAPI.h"
#include "network/QVNetHelper.h"
#include "platform/AnalyticsClient.h"
#include "platform/ApplicationTermination.h"
#include "platform/BuildSettings.h"
#include "platform/CrashReporter.h"
#include "platform/NotificationCenter.h"
#include "platform/PushNotifications.h"
#include "platform/ShareComponent.h"
#include "platform/UserDefaults.h"
#include "platform/ui/IntroView.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Window.h"
#include "screens/QVImages.h"
#include "screens/QVPortraitNavigationController.h"
#include "screens/QVRouting.h"
#include "screens/Routes.h"
#include "screens/ScreenRouter.h"
#include "services/QVShareHelper.h"

using platform::UserDefaults;

QVAppDelegate::QVAppDelegate() = default;

namespace {
constexpr int kIntroPageCount = 5;
// The page control's distance from the bottom of the intro pages.
constexpr int kIntroPageControlY = 30;
}  // namespace

QVAppDelegate::~QVAppDelegate() {
  // The intro is the window's once shown; one never shown is ours.
  if (introView_ && introView_->parentWidget() == nullptr) delete introView_.data();
  // Until the window adopts it, the main stack is ours to delete.
  if (navigationController_ && (!window_ || window_->rootScreen() != navigationController_)) {
    delete navigationController_.data();
  }
}

QVPortraitNavigationController* QVAppDelegate::navigationController() {
  // Built once; later calls return the same stack until it is deleted, when the QPointer turns
  // null and a new stack is built.
  if (!navigationController_) {
    navigationController_ = new QVPortraitNavigationController;
    // When no screen is registered for the home route, the stack starts empty.
    if (auto home = ScreenRouter::shared().screenForRoute(Routes::kHome)) {
      // The screen leaves its unique_ptr here, so the stack has to take it over.
      navigationController_->pushScreen(home.release(), false);
    }
  }
  return navigationController_;
}

bool QVAppDelegate::applicationDidFinishLaunching() {
  window_ = std::make_unique<platform::ui::Window>();
  // The destructor compares the window's root screen with the stack to tell whether the window has
  // adopted it.
  window_->setRootScreen(navigationController());
  window_->makeKeyAndVisible();

  // Comes after the window exists, because the intro takes its height and geometry from window_.
  showIntro();
  // The device is registered at once without a token; the token follows through
  // didRegisterForRemoteNotifications.
  saveDevice(std::nullopt);
  setUpAnalytics();
  setUpNavigationBar();
  setUpICloud();
  setUpAPNs();
  setUpShare();
  setUpCrashReporting();
  return true;
}

void QVAppDelegate::applicationDidBecomeActive() {
  state_ = ApplicationState::Active;
  // The app icon badge is cleared each time the app becomes active.
  platform::PushNotifications::shared().setIconBadgeNumber(0);
  // Loading the system's network back end is slow; the first frame does not
  // wait for it.
  if (window_) {
    window_->afterFirstFrame([this] { setUpNetReachability(); });
  } else {
    // Without a window there is no frame to wait for, so monitoring starts at once.
    setUpNetReachability();
  }
}

void QVAppDelegate::applicationWillResignActive() { state_ = ApplicationState::Inactive; }

void QVAppDelegate::applicationDidEnterBackground() { state_ = ApplicationState::Background; }

// Returning to the foreground passes through Inactive; Active is set only in
// applicationDidBecomeActive.
void QVAppDelegate::applicationWillEnterForeground() { state_ = ApplicationState::Inactive; }

void QVAppDelegate::applicationWillTerminate() {
  platform::NotificationCenter::defaultCenter().post(platform::kApplicationWillTerminateNotification);
}

bool QVAppDelegate::openURL(const QUrl& url, const QString& /*sourceApplication*/,
                            const QVariant& /*annotation*/) {
  if (ScreenRouter::shared().canOpen(url.toString())) return true;
  // Anything the router cannot open goes to the share component, whose answer is returned.
  return platform::ShareComponent::shared().handleOpenUrl(url);
}

void QVAppDelegate::didReceiveRemoteNotification(const QVariantMap& payload) {
  handlePushNotification(payload);
}

void QVAppDelegate::didRegisterForRemoteNotifications(const QByteArray& deviceToken) {
  // The bytes become hex text before saveDevice compares them: bytes 0x0A 0xFF give "0aff".
  saveDevice(pushTokenText(deviceToken));
}

void QVAppDelegate::handleEventsForBackgroundURLSession(
    const QString& /*identifier*/, platform::BackgroundSessionEvents::CompletionHandler completionHandler) {
  // The identifier is not used; the handler is kept in BackgroundSessionEvents, where the getter
  // reads it back.
  setBackgroundURLSessionCompletionHandler(std::move(completionHandler));
}

platform::BackgroundSessionEvents::CompletionHandler QVAppDelegate::backgroundURLSessionCompletionHandler()
    const {
  return platform::BackgroundSessionEvents::completionHandler();
}

void QVAppDelegate::setBackgroundURLSessionCompletionHandler(
    platform::BackgroundSessionEvents::CompletionHandler handler) {
  platform::BackgroundSessionEvents::setCompletionHandler(std::move(handler));
}

QString QVAppDelegate::pushTokenText(const QByteArray& deviceToken) {
  return QString::fromLatin1(deviceToken.toHex());
}

void QVAppDelegate::saveDevice(const std::optional<QString>& token) {
  // An empty token counts as no token: the device is still registered, just without one.
  const bool hasToken = token.has_value() && !token->isEmpty();
  // Skips only when a real token equals the stored one; without a token the request is always
  // sent.
  if (hasToken && *token == UserDefaults::value(kDevicePushTokenKey).toString()) return;

  auto api = std::make_shared<QVDeviceSaveAPI>();
  if (hasToken) api->token = token;
  // Runs on a request worker thread; the user defaults are safe there.
  api->setCompletionHandler([sent = api->token](const QVMappedResponse& result) {
    const auto device = result.object<QVDeviceModel>();
    // The token is stored only when the answer's device carries exactly the sent token, so after a
    // failed or differing answer the next call with that token sends it again.
    if (sent && device && device->token == sent) UserDefaults::setValue(kDevicePushTokenKey, *sent);
  });
  requests_.send(api);
}

void QVAppDelegate::handlePushNotification(const QVariantMap& payload) {
  const QString url = payload.value(QStringLiteral("url")).toString();
  // While Active the payload is dropped, as is one with a missing or empty url.
  if (!url.isEmpty() && state_ != ApplicationState::Active) showViewControllerWithRoute(url);
}

void QVAppDelegate::showViewControllerWithRoute(const QString& route) {
  QVPortraitNavigationController* main = navigationController();
  // Only the screen the stack itself presents is checked, not anything that screen presents in
  // turn.
  if (platform::ui::ScreenController* presented = main->presentedScreen()) {
    navigationToRoute(*presented, route);
  } else {
    navigationToRoute(*main, route);
  }
}

void QVAppDelegate::setUpAnalytics() {
  auto& analytics = platform::AnalyticsClient::shared();
  analytics.setCrashSignalReportsEnabled(true);
  analytics.setExceptionReportsEnabled(true);
  analytics.start(platform::BuildSettings::current().analyticsKey, kChannel);
}

void QVAppDelegate::setUpNavigationBar() {
  // The main stack's bar exists already and takes the look as well.
  setUpNavigationBarAppearance(navigationController());
}

void QVAppDelegate::setUpICloud() { QVICloudHelper::disableICloudBackup(); }

void QVAppDelegate::setUpAPNs() { QVAPNsHelper::registerAPNs(); }

void QVAppDelegate::setUpShare() { QVShareHelper::setUp(); }

void QVAppDelegate::setUpCrashReporting() {
  auto& reporter = platform::CrashReporter::shared();
  reporter.setCollectionUrl(platform::BuildSettings::current().crashCollectionUrl);
  reporter.install();
  // Reports kept from earlier runs are sent after installing, to the collection URL set above.
  reporter.sendAllStoredReports();
}

void QVAppDelegate::setUpNetReachability() { QVNetHelper::startMonitoring(); }

platform::ui::IntroView* QVAppDelegate::introView() {
  if (!introView_) {
    // The pictures are drawn for the screen height in whole points.
    const int height = window_ ? window_->height() : platform::BuildSettings::current().windowHeight;
    // Image names number pages from 1: for a window 667 high, page 0 loads "intro-667-1".
    introView_ = new platform::ui::IntroView(kIntroPageCount, [height](int page) {
      return QVImages::named(QStringLiteral("intro-%1-%2").arg(height).arg(page + 1));
    });
    introView_->setObjectName(QStringLiteral("introView"));
    introView_->setPageControlY(kIntroPageControlY);
    // Without a window the view keeps the geometry it was created with.
    if (window_) introView_->setGeometry(window_->rect());
  }
  return introView_;
}

void QVAppDelegate::showIntro() {
  // A stored true means the intro has been shown; a missing key reads as false, so it shows.
  if (UserDefaults::value(kIntroFirstShowKey).toBool()) return;
  // Stored before anything shows, so that a crash on the way never repeats the intro.
  UserDefaults::setValue(kIntroFirstShowKey, true);
  // The page dot colours are made the defaults before introView() creates the intro and its page
  // control.
  platform::ui::PageControl::setDefaultColors({QColor(Qt::lightGray), QColor(Qt::darkGray)});
  introView()->showIn(window_.get(), 0);
}
