/*
 * Works out a three-way status from QNetworkInformation, or from a test override while one is set,
 * and posts only changes. startMonitoring loads Qt's back end on the main thread. It then
 * republishes on reachability or medium changes unless an override is active.
 */
#include "platform/Reachability.h"

#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QNetworkInformation>

namespace platform {

Reachability& Reachability::shared() {
  static Reachability reachability;
  return reachability;
}

Reachability::Status Reachability::systemStatus() const {
  const QNetworkInformation* info = QNetworkInformation::instance();
  // With no back end loaded the network counts as reachable over Wi-Fi, as it does for Unknown.
  if (info == nullptr) return Status::ViaWiFi;
  switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
      return Status::NotReachable;
    case QNetworkInformation::Reachability::Unknown:
      return Status::ViaWiFi;
    default:
      // Any reachable level counts as Wi-Fi unless the medium is cellular.
      return info->transportMedium() == QNetworkInformation::TransportMedium::Cellular ? Status::ViaWWAN
                                                                                       : Status::ViaWiFi;
  }
}

Reachability::Status Reachability::status() const { return overridden_ ? override_.load() : systemStatus(); }

void Reachability::startMonitoring() {
  // exchange lets only the first call schedule the connections.
  if (monitoring_.exchange(true)) return;
  dispatchMain([this] {
    if (!QNetworkInformation::loadDefaultBackend()) return;
    auto* info = QNetworkInformation::instance();
    auto changed = [this] {
      if (!overridden_) publish(systemStatus());
    };
    QObject::connect(info, &QNetworkInformation::reachabilityChanged, QCoreApplication::instance(), changed);
    QObject::connect(info, &QNetworkInformation::transportMediumChanged, QCoreApplication::instance(),
                     changed);
  });
}

void Reachability::setOverride(Status status) {
  override_ = status;
  overridden_ = true;
  publish(status);
}

void Reachability::clearOverride() {
  overridden_ = false;
  publish(systemStatus());
}

void Reachability::publish(Status status) {
  // lastPosted_ starts at ViaWiFi, so a first publish of ViaWiFi posts nothing.
  if (lastPosted_.exchange(status) == status) return;
  NotificationCenter::defaultCenter().post(kReachabilityDidChange, status);
}

}  // namespace platform
