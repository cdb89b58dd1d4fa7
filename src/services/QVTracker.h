#pragma once

#include <QJsonObject>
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
  // For parameters that are not texts (a count sent as a number).
  static void trackEventWithValues(const QString& event, const QJsonObject& parameters);
};
