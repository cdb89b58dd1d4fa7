#pragma once

#include "platform/BackgroundSessionEvents.h"

#include <QByteArray>
#include <QPointer>
#include "network/QVRequestGroup.h"

#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace platform::ui {
class IntroView;
class Window;
}  // namespace platform::ui
class QVPortraitNavigationController;

// The application delegate: builds the window and the main stack at launch,
// starts the app's services in order, and answers the application events.
// Lives as long as the process; used on the main thread (except the device
// registration's answer, which only writes the user defaults).
class QVAppDelegate {
 public:
  enum class ApplicationState { Active, Inactive, Background };

  static inline const QString kIntroFirstShowKey = QStringLiteral("QVIntroFirstShowKey");
  static inline const QString kDevicePushTokenKey = QStringLiteral("QVDevicePushToken");
  static inline const QString kChannel = QStringLiteral("App Store");

  QVAppDelegate();
  virtual ~QVAppDelegate();
  QVAppDelegate(const QVAppDelegate&) = delete;
  QVAppDelegate& operator=(const QVAppDelegate&) = delete;

  // The one window, once launched.
  platform::ui::Window* window() const { return window_.get(); }
  // The main stack, made on first use with the "/home" screen as its first.
  QVPortraitNavigationController* navigationController();
  // The intro pages, made on first use.
  platform::ui::IntroView* introView();

  // Application events.
  bool applicationDidFinishLaunching();
  void applicationDidBecomeActive();
  void applicationWillResignActive();
  void applicationDidEnterBackground();
  void applicationWillEnterForeground();
  // Tells the screens, so that none loses what the user typed.
  void applicationWillTerminate();
  // True when the URL is one of the app's routes (nothing is opened then) or
  // the share component took it.
  bool openURL(const QUrl& url, const QString& sourceApplication, const QVariant& annotation);
  void didReceiveRemoteNotification(const QVariantMap& payload);
  void didRegisterForRemoteNotifications(const QByteArray& deviceToken);
  void didFailToRegisterForRemoteNotifications(const QString& /*error*/) {}
  void handleEventsForBackgroundURLSession(
      const QString& identifier, platform::BackgroundSessionEvents::CompletionHandler completionHandler);

  ApplicationState applicationState() const { return state_; }

  platform::BackgroundSessionEvents::CompletionHandler backgroundURLSessionCompletionHandler() const;
  void setBackgroundURLSessionCompletionHandler(platform::BackgroundSessionEvents::CompletionHandler handler);

  // Registers the device with the API; with a token only when it differs
  // from the one the API last echoed.
  virtual void saveDevice(const std::optional<QString>& token);
  // Opens the payload's "url" when the user tapped the notification from
  // outside the app.
  void handlePushNotification(const QVariantMap& payload);
  // Opens `route` over whatever the main stack presents, else on the main stack.
  void showViewControllerWithRoute(const QString& route);
  virtual void showIntro();

  // The token as lower-case hexadecimal text without separators.
  static QString pushTokenText(const QByteArray& deviceToken);

 protected:
  // The start-up steps, in the order the launch runs them.
  virtual void setUpAnalytics();
  virtual void setUpNavigationBar();
  virtual void setUpICloud();
  virtual void setUpAPNs();
  virtual void setUpShare();
  virtual void setUpCrashReporting();
  // Run once active, after the window's first frame.
  virtual void setUpNetReachability();

 private:
  std::unique_ptr<platform::ui::Window> window_;
  QPointer<QVPortraitNavigationController> navigationController_;
  QPointer<platform::ui::IntroView> introView_;
  ApplicationState state_ = ApplicationState::Inactive;
  QVRequestGroup requests_;
};
