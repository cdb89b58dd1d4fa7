#pragma once

class QVAPNsHelper {
 public:
  // Asks for badge, sound and alert notifications, then for a push token.
  static void registerAPNs();
};
