#include "platform/AnalyticsClient.h"

namespace platform {

AnalyticsClient& AnalyticsClient::shared() {
  static AnalyticsClient instance;
  return instance;
}

void AnalyticsClient::setCrashSignalReportsEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  crashSignalReports_ = enabled;
}

void AnalyticsClient::setExceptionReportsEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  exceptionReports_ = enabled;
}

void AnalyticsClient::start(const QString& appKey, const QString& channel) {
  std::lock_guard lock(mutex_);
  appKey_ = appKey;
  channel_ = channel;
  started_ = true;
}

bool AnalyticsClient::isStarted() const {
  std::lock_guard lock(mutex_);
  return started_;
}

QString AnalyticsClient::channel() const {
  std::lock_guard lock(mutex_);
  return channel_;
}

bool AnalyticsClient::crashSignalReportsEnabled() const {
  std::lock_guard lock(mutex_);
  return crashSignalReports_;
}

bool AnalyticsClient::exceptionReportsEnabled() const {
  std::lock_guard lock(mutex_);
  return exceptionReports_;
}

}  // namespace platform
