/*
 * Turns page views and events into JSON records and writes each as one line to a file. A single
 * worker then tries to post the queued records. The key, channel, started flag and report switches
 * sit behind a mutex, since the worker also reads them. The queue file and the collector-down flag
 * are touched only by worker tasks. Sending reads every queued line and posts them as one batch.
 * The file is deleted only after the post succeeds.
 */
#include "platform/AnalyticsClient.h"

#include "platform/BuildSettings.h"
#include "platform/FilePlaces.h"
#include "platform/HttpClient.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace platform {
namespace {

bool appendLine(const QString& path, const QJsonObject& record) {
  QFile file(path);
  // Opened for reading as well as writing, so that the last byte can be peeked below.
  if (!file.open(QIODevice::ReadWrite | QIODevice::Append)) return false;
  QByteArray line = QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
  // After a crash mid-write the last line may be unfinished; start afresh
  // so that the new record is not glued to it.
  if (file.size() > 0 && file.seek(file.size() - 1) && file.peek(1) != "\n") line.prepend('\n');
  // True only when the whole line was written, including any newline put in front of it.
  return file.write(line) == line.size();
}

QJsonArray readLines(const QString& path) {
  QJsonArray records;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return records;
  while (!file.atEnd()) {
    const QJsonDocument line = QJsonDocument::fromJson(file.readLine());
    // A line cut short by a crash is skipped rather than blocking the queue.
    if (line.isObject()) records.append(line.object());
  }
  return records;
}

QJsonObject newRecord(const QString& type, const QString& name) {
  // The time is taken on the caller's thread when the call is made, not later when the worker
  // stores the record.
  return {{QStringLiteral("type"), type},
          {QStringLiteral("name"), name},
          {QStringLiteral("time"), QDateTime::currentMSecsSinceEpoch()}};
}

}  // namespace

AnalyticsClient::AnalyticsClient(AnalyticsConfig config) : config_(std::move(config)) {
  QDir().mkpath(config_.folder);
}

AnalyticsClient::~AnalyticsClient() = default;

AnalyticsClient& AnalyticsClient::shared() {
  static AnalyticsClient instance(
      AnalyticsConfig{BuildSettings::current().analyticsCollectorUrl, FilePlaces::dataFolder()});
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
  {
    std::lock_guard lock(mutex_);
    appKey_ = appKey;
    channel_ = channel;
    started_ = true;
  }
  // The send runs on the worker after every record handed over before start(). Clearing
  // collectorDown_ there is what lets a new start retry after an earlier failed post.
  enqueue([this] {
    collectorDown_ = false;
    sendQueue();
  });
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

QString AnalyticsClient::queueFilePath() const { return config_.folder + QLatin1Char('/') + kQueueFileName; }

QString AnalyticsClient::logFilePath() const { return config_.folder + QLatin1Char('/') + kLogFileName; }

void AnalyticsClient::beginPageView(const QString& page) {
  record(newRecord(QStringLiteral("page_begin"), page));
}

void AnalyticsClient::endPageView(const QString& page) {
  record(newRecord(QStringLiteral("page_end"), page));
}

void AnalyticsClient::event(const QString& name, const std::map<QString, QString>& parameters) {
  QJsonObject values;
  for (const auto& [key, value] : parameters) values.insert(key, value);
  eventWithValues(name, values);
}

void AnalyticsClient::eventWithValues(const QString& name, const QJsonObject& parameters) {
  QJsonObject record = newRecord(QStringLiteral("event"), name);
  if (!parameters.isEmpty()) record.insert(QStringLiteral("parameters"), parameters);
  this->record(std::move(record));
}

void AnalyticsClient::record(QJsonObject record) {
  // Storing and sending in one task puts each record on disk before any post that may carry it.
  enqueue([this, record = std::move(record)] {
    store(record);
    sendQueue();
  });
}

void AnalyticsClient::enqueue(std::function<void()> task) { worker_.start(std::move(task)); }

void AnalyticsClient::removeStoredRecords() {
  enqueue([this] {
    QFile::remove(logFilePath());
    QFile::remove(queueFilePath());
  });
  worker_.waitForDone();
}

void AnalyticsClient::store(const QJsonObject& record) {
  // With no collector URL, records go to the log file. sendQueue returns early in that case and
  // never reads the log, so these records are kept but not posted.
  appendLine(config_.collectorUrl.isEmpty() ? logFilePath() : queueFilePath(), record);
}

void AnalyticsClient::sendQueue() {
  if (config_.collectorUrl.isEmpty() || collectorDown_) return;
  QJsonObject batch;
  {
    std::lock_guard lock(mutex_);
    // Before start() nothing is sent, because the key and channel are not known yet; the records
    // wait in the queue file.
    if (!started_) return;
    // The key and channel are copied under the lock, so the slow post below runs without holding
    // it.
    batch = {{QStringLiteral("appKey"), appKey_}, {QStringLiteral("channel"), channel_}};
  }
  const QJsonArray records = readLines(queueFilePath());
  if (records.isEmpty()) return;
  batch.insert(QStringLiteral("records"), records);
  HttpOptions options;
  options.totalTimeout = std::chrono::seconds(30);
  // Only the status matters; a collector's answer is a line at most.
  options.maxBodyBytes = 64 * 1024;
  const HttpResponse response =
      HttpClient::shared().post(config_.collectorUrl, QJsonDocument(batch).toJson(QJsonDocument::Compact),
                                {{"Content-Type", "application/json"}}, options);
  // A failed post leaves the queue file whole, and the next batch after a restart carries the same
  // records again.
  if (!response.succeeded()) {
    collectorDown_ = true;
    return;
  }
  // Only this thread appends to the queue, so everything in it was just sent.
  QFile::remove(queueFilePath());
}

}  // namespace platform
