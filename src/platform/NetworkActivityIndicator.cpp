/*
 * Keeps the flag in an atomic on one shared instance and posts every setting, even an unchanged
 * one, on the default centre.
 */
#include "platform/NetworkActivityIndicator.h"

#include "platform/NotificationCenter.h"

namespace platform {

NetworkActivityIndicator& NetworkActivityIndicator::shared() {
  static NetworkActivityIndicator indicator;
  return indicator;
}

void NetworkActivityIndicator::setVisible(bool visible) {
  visible_.store(visible);
  NotificationCenter::defaultCenter().post(kDidChange, {}, {{QStringLiteral("visible"), visible}});
}

}  // namespace platform
