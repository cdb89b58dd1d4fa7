#pragma once

#include <QString>

#include <atomic>

namespace platform {

// The app's network activity indicator: a shown/hidden flag that a status
// bar can draw. Every setting is posted as kDidChange on the default
// notification centre, with userInfo "visible" (bool).
class NetworkActivityIndicator {
 public:
  static inline const QString kDidChange = QStringLiteral("TunoraNetworkActivityIndicatorDidChange");

  static NetworkActivityIndicator& shared();

  void setVisible(bool visible);
  bool isVisible() const { return visible_.load(); }

 private:
  NetworkActivityIndicator() = default;
  std::atomic<bool> visible_{false};
};

}  // namespace platform
