#pragma once

#include <QFlags>

#include <mutex>

namespace platform {

// Remote notifications on a desktop: there is no push service, so asking to
// register hands back no token. What was asked for is kept so that the app's
// start-up can be checked; the icon badge number lives here as well.
class PushNotifications {
 public:
  enum class Type { Badge = 1, Sound = 2, Alert = 4 };
  Q_DECLARE_FLAGS(Types, Type)

  static PushNotifications& shared();

  void registerUserNotificationSettings(Types types);
  Types registeredTypes() const;

  void registerForRemoteNotifications();
  bool remoteNotificationsRequested() const;

  void setIconBadgeNumber(int number);
  int iconBadgeNumber() const;

 private:
  PushNotifications() = default;
  mutable std::mutex mutex_;
  Types types_;
  bool remoteRequested_ = false;
  int badgeNumber_ = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(PushNotifications::Types)

}  // namespace platform
