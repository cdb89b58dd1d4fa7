#pragma once

#include "platform/WorkerPool.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <map>
#include <mutex>

namespace platform {

struct AnalyticsConfig {
  // Where batches of records are posted as JSON; empty keeps them in a local
  // log file instead.
  QString collectorUrl;
  // Holds the queue of records not yet accepted by the collector, and the log.
  QString folder;
};

// The analytics service's client. Start-up switches on its crash-signal and
// exception reports and starts it with the app key and a channel.
// Page views and events are written to disk at once and posted to the
// collector from a worker thread of the client's own. Records the collector
// did not accept stay queued on disk; once a post fails the client stops
// trying until the next start, which sends the whole queue again.
class AnalyticsClient {
 public:
  static inline const QString kQueueFileName = QStringLiteral("analytics-queue.jsonl");
  static inline const QString kLogFileName = QStringLiteral("analytics.jsonl");

  explicit AnalyticsClient(AnalyticsConfig config);
  // Finishes the work already handed over before returning.
  ~AnalyticsClient();
  AnalyticsClient(const AnalyticsClient&) = delete;
  AnalyticsClient& operator=(const AnalyticsClient&) = delete;

  // The app's client: collector URL from the build settings, files in the
  // data folder.
  static AnalyticsClient& shared();

  void setCrashSignalReportsEnabled(bool enabled);
  void setExceptionReportsEnabled(bool enabled);
  // Names the app in every batch and sends what earlier runs left queued.
  void start(const QString& appKey, const QString& channel);

  bool isStarted() const;
  QString channel() const;
  bool crashSignalReportsEnabled() const;
  bool exceptionReportsEnabled() const;

  void beginPageView(const QString& page);
  void endPageView(const QString& page);
  void event(const QString& name, const std::map<QString, QString>& parameters = {});
  // Parameters of other kinds than text (numbers) keep their kind.
  void eventWithValues(const QString& name, const QJsonObject& parameters);

  QString queueFilePath() const;
  QString logFilePath() const;
  // Stores the records handed over so far, then forgets every stored one,
  // as on a fresh install; tests start each case so.
  void removeStoredRecords();

 private:
  void record(QJsonObject record);
  void enqueue(std::function<void()> task);
  void store(const QJsonObject& record);
  void sendQueue();

  const AnalyticsConfig config_;

  mutable std::mutex mutex_;
  QString appKey_;
  QString channel_;
  bool started_ = false;
  bool crashSignalReports_ = false;
  bool exceptionReports_ = false;

  // Touched by the worker thread only.
  bool collectorDown_ = false;

  // One thread, so records are stored and sent in order. Last, so that it
  // finishes its tasks before the rest goes.
  WorkerPool worker_{1};
};

}  // namespace platform
