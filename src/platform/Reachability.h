#pragma once

#include <QString>

#include <atomic>
#include <functional>

namespace platform {

// The shared network reachability monitor. Reads the system's network state
// where Qt has a back end for it; without one the network counts as reachable
// over Wi-Fi. Every change is posted as kReachabilityDidChange.
class Reachability {
 public:
  enum class Status { NotReachable, ViaWiFi, ViaWWAN };

  static inline const QString kReachabilityDidChange = QStringLiteral("TunoraReachabilityDidChange");

  static Reachability& shared();

  Status status() const;
  // Starts following the system's network state; safe to call again.
  void startMonitoring();
  // Replaces the system's answer until cleared (tests switch Wi-Fi, mobile
  // data and offline with it).
  void setOverride(Status status);
  void clearOverride();

 private:
  Reachability() = default;
  void publish(Status status);
  Status systemStatus() const;

  std::atomic<bool> overridden_{false};
  std::atomic<Status> override_{Status::ViaWiFi};
  std::atomic<Status> lastPosted_{Status::ViaWiFi};
  std::atomic<bool> monitoring_{false};
};

}  // namespace platform
