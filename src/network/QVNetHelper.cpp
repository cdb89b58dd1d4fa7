/*
 * Reads the shared reachability monitor's current status on every call. Nothing is cached here,
 * and `startMonitoring` only forwards to the monitor.
 */
#include "network/QVNetHelper.h"

#include "platform/Reachability.h"

using Status = platform::Reachability::Status;

// Any status other than NotReachable counts as reachable, not only WiFi and WWAN.
bool QVNetHelper::isReachable() { return platform::Reachability::shared().status() != Status::NotReachable; }

bool QVNetHelper::isReachableViaWiFi() {
  return platform::Reachability::shared().status() == Status::ViaWiFi;
}

bool QVNetHelper::isReachableViaWWAN() {
  return platform::Reachability::shared().status() == Status::ViaWWAN;
}

void QVNetHelper::startMonitoring() { platform::Reachability::shared().startMonitoring(); }
