/*
 * Records the requested notification types, the remote-registration request and the badge number
 * on one shared instance. Each is read and written under the same mutex, so other threads see
 * whole values. Nothing here contacts a service.
 */
#include "platform/PushNotifications.h"

namespace platform {

PushNotifications& PushNotifications::shared() {
  static PushNotifications instance;
  return instance;
}

void PushNotifications::registerUserNotificationSettings(Types types) {
  std::lock_guard lock(mutex_);
  types_ = types;
}

PushNotifications::Types PushNotifications::registeredTypes() const {
  std::lock_guard lock(mutex_);
  return types_;
}

void PushNotifications::registerForRemoteNotifications() {
  std::lock_guard lock(mutex_);
  remoteRequested_ = true;
}

bool PushNotifications::remoteNotificationsRequested() const {
  std::lock_guard lock(mutex_);
  return remoteRequested_;
}

void PushNotifications::setIconBadgeNumber(int number) {
  std::lock_guard lock(mutex_);
  badgeNumber_ = number;
}

int PushNotifications::iconBadgeNumber() const {
  std::lock_guard lock(mutex_);
  return badgeNumber_;
}

}  // namespace platform
