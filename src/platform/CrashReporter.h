#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// The in-process crash reporter. Once installed, a fatal signal writes a small
// report file (signal, process, time) into reportsFolder() before the process
// dies; at the next start sendAllStoredReports() posts each stored report to
// the collection URL and deletes the ones the collector accepted.
class CrashReporter {
 public:
  static CrashReporter& shared();

  // The URL carries the collection service's key, so it is never logged.
  void setCollectionUrl(const QString& url);
  // Installs the fatal-signal handlers; safe to call again. They run on the
  // alternate signal stack of the failing thread (see SignalStack.h): this
  // thread gets one here, our worker threads when they start.
  void install();
  bool isInstalled() const;

  // Posts the stored reports one after another from a worker thread; failures
  // keep the report for a later start. `finished` runs on the main thread when all
  // answers are in (at once when there is nothing to send).
  void sendAllStoredReports(std::function<void()> finished = {});

  QStringList storedReports() const;
  static QString reportsFolder();

 private:
  CrashReporter() = default;
  QString collectionUrl_;
  bool installed_ = false;
};

}  // namespace platform
