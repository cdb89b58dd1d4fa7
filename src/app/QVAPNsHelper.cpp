/*
 * Forwards to the shared push service; the notification settings are requested before the remote
 * registration.
 */
#include "app/QVAPNsHelper.h"

#include "platform/PushNotifications.h"

void QVAPNsHelper::registerAPNs() {
  using Type = platform::PushNotifications::Type;
  auto& push = platform::PushNotifications::shared();
  push.registerUserNotificationSettings(Type::Badge | Type::Sound | Type::Alert);
  push.registerForRemoteNotifications();
}
