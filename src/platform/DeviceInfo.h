#pragma once

#include <QString>

namespace platform {

// What the app tells the server about the device it runs on.
class DeviceInfo {
 public:
  // A UUID made on first use and kept in the user defaults, so it stays the
  // same for this installation.
  static QString vendorIdentifier();
  static QString modelName();
  static QString systemName();
  static QString systemVersion();
};

}  // namespace platform
