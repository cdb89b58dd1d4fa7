#pragma once

#include <QString>

#include <mutex>

namespace platform {

// The analytics service's client. Start-up switches on its crash-signal and
// exception reports and starts it with the app key and a channel.
class AnalyticsClient {
 public:
  static AnalyticsClient& shared();

  void setCrashSignalReportsEnabled(bool enabled);
  void setExceptionReportsEnabled(bool enabled);
  void start(const QString& appKey, const QString& channel);

  bool isStarted() const;
  QString channel() const;
  bool crashSignalReportsEnabled() const;
  bool exceptionReportsEnabled() const;

 private:
  AnalyticsClient() = default;
  mutable std::mutex mutex_;
  QString appKey_;
  QString channel_;
  bool started_ = false;
  bool crashSignalReports_ = false;
  bool exceptionReports_ = false;
};

}  // namespace platform
