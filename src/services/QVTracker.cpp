/*
 * Forwards each page-view and event call unchanged to the shared analytics client. Begin and end
 * are separate calls, so a screen pairs them itself, as the login screen does from its appear and
 * disappear hooks.
 */
#include "services/QVTracker.h"

#include "platform/AnalyticsClient.h"

using platform::AnalyticsClient;

void QVTracker::trackBeginPageView(const QString& page) { AnalyticsClient::shared().beginPageView(page); }

void QVTracker::trackEndPageView(const QString& page) { AnalyticsClient::shared().endPageView(page); }

void QVTracker::trackEvent(const QString& event) { AnalyticsClient::shared().event(event); }

void QVTracker::trackEvent(const QString& event, const std::map<QString, QString>& parameters) {
  AnalyticsClient::shared().event(event, parameters);
}

void QVTracker::trackEventWithValues(const QString& event, const QJsonObject& parameters) {
  AnalyticsClient::shared().eventWithValues(event, parameters);
}
