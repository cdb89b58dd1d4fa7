#pragma once

// Whether the network can be reached, over the shared reachability monitor.
// Keeps no state of its own.
class QVNetHelper {
 public:
  static bool isReachable();
  static bool isReachableViaWiFi();
  // True when reachable over the mobile network.
  static bool isReachableViaWWAN();
  static void startMonitoring();
};
