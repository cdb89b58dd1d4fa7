#pragma once

#include <QString>

#include <map>

// Page views and events for the analytics service. Each call hands one
// record to the shared analytics client and returns at once.
class QVTracker {
 public:
  static void trackBeginPageView(const QString& page);
  static void trackEndPageView(const QString& page);
  static void trackEvent(const QString& event);
  static void trackEvent(const QString& event, const std::map<QString, QString>& parameters);
};
