/*
 * Writes a short crash report from a fatal-signal handler and later posts the stored reports to a
 * collection URL. install() formats the report's path and header into fixed buffers ahead of time,
 * so the handler only opens, writes and closes a file before raising the signal again. Reports
 * gather in reportsFolder() as crash-<start seconds>-<pid>.txt files. sendAllStoredReports() lists
 * them, posts each one from a worker thread, deletes the ones the collector accepted and then
 * calls back on the main thread.
 */
#include "platform/CrashReporter.h"

#include "platform/Dispatch.h"
#include "platform/FilePlaces.h"
#include "platform/HttpClient.h"
#include "platform/SignalStack.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>
#include <array>
#include <csignal>
#include <cstring>
#include <memory>

namespace platform {
namespace {

// Every one of these gets the same handler, which writes the report and then lets the signal end
// the process.
constexpr std::array kFatalSignals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr std::chrono::seconds kPostTimeout{30};
// Only the status matters; a collector's answer is a line at most.
constexpr qint64 kMaxAnswerBytes = 64 * 1024;

// Everything the handler needs is prepared at installation: a signal handler
// may only call async-signal-safe functions, so it formats nothing itself.
char reportPath[4096];
// Holds the application, version, process id and start time, one key=value per line; copyInto cuts
// longer text to 255 bytes.
char reportHeader[256];

// Writes a decimal number using only write(). It builds the digits in reverse in a stack buffer
// and then flips them: -42 gives '2', '4', '-', written as "-42".
void writeNumber(int fd, long number) {
  char digits[24];
  int length = 0;
  unsigned long value = number < 0 ? static_cast<unsigned long>(-number) : static_cast<unsigned long>(number);
  do {
    digits[length++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && length < static_cast<int>(sizeof digits));
  if (number < 0) digits[length++] = '-';
  char text[24];
  for (int i = 0; i < length; ++i) text[i] = digits[length - 1 - i];
  [[maybe_unused]] const ssize_t written = ::write(fd, text, static_cast<size_t>(length));
}

void onFatalSignal(int signalNumber) {
  // Every crash in one process run goes to the same path, and O_TRUNC makes a later report replace
  // an earlier one.
  const int fd = ::open(reportPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd >= 0) {
    [[maybe_unused]] ssize_t written = ::write(fd, reportHeader, std::strlen(reportHeader));
    written = ::write(fd, "signal=", 7);
    writeNumber(fd, signalNumber);
    written = ::write(fd, "\n", 1);
    ::close(fd);
  }
  // Restoring the default action and raising again lets the process die of the same signal, with
  // its usual exit status.
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

// Copies at most size - 1 bytes and always adds the terminator, so a 300-byte header in the
// 256-byte buffer keeps its first 255 bytes.
void copyInto(char* target, std::size_t size, const QByteArray& text) {
  const std::size_t length = std::min(size - 1, static_cast<std::size_t>(text.size()));
  std::memcpy(target, text.constData(), length);
  target[length] = '\0';
}

}  // namespace

CrashReporter& CrashReporter::shared() {
  static CrashReporter instance;
  return instance;
}

QString CrashReporter::reportsFolder() {
  const QString folder = FilePlaces::dataFolder() + QStringLiteral("/CrashReports");
  QDir().mkpath(folder);
  return folder;
}

void CrashReporter::setCollectionUrl(const QString& url) { collectionUrl_ = url; }

void CrashReporter::install() {
  // A second call does nothing, so the path and start time from the first call stay.
  if (installed_) return;
  const qint64 started = QDateTime::currentSecsSinceEpoch();
  const qint64 pid = QCoreApplication::applicationPid();
  copyInto(reportPath, sizeof reportPath,
           QFile::encodeName(reportsFolder() + QStringLiteral("/crash-%1-%2.txt").arg(started).arg(pid)));
  copyInto(reportHeader, sizeof reportHeader,
           QStringLiteral("application=%1\nversion=%2\nprocess=%3\nstarted=%4\n")
               .arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion())
               .arg(pid)
               .arg(started)
               .toUtf8());
  // On the thread's alternate stack, so that running out of stack is reported too.
  useAlternateSignalStack();
  struct sigaction action {};
  action.sa_handler = onFatalSignal;
  action.sa_flags = SA_ONSTACK;
  // The mask is empty, so other signals can still arrive while the handler runs.
  sigemptyset(&action.sa_mask);
  for (const int signalNumber : kFatalSignals) ::sigaction(signalNumber, &action, nullptr);
  installed_ = true;
}

bool CrashReporter::isInstalled() const { return installed_; }

QStringList CrashReporter::storedReports() const {
  QStringList paths;
  const QDir folder(reportsFolder());
  for (const QString& name : folder.entryList({QStringLiteral("crash-*.txt")}, QDir::Files, QDir::Name)) {
    paths << folder.filePath(name);
  }
  return paths;
}

void CrashReporter::sendAllStoredReports(std::function<void()> finished) {
  const QStringList reports = storedReports();
  const QUrl url(collectionUrl_);
  // With no reports, or with a URL that has no scheme, `finished` runs at once on the caller's
  // thread rather than on the main thread.
  if (reports.isEmpty() || !url.isValid() || url.scheme().isEmpty()) {
    if (finished) finished();
    return;
  }
  dispatchGlobal([reports, url = collectionUrl_, finished = std::move(finished)] {
    HttpOptions options;
    options.totalTimeout = kPostTimeout;
    options.maxBodyBytes = kMaxAnswerBytes;
    for (const QString& path : reports) {
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) continue;
      const HttpResponse response = HttpClient::shared().post(
          url, file.readAll(), {{"Content-Type", "text/plain; charset=utf-8"}}, options);
      // A report that cannot be opened, or whose post failed, stays for a later start.
      if (response.succeeded()) file.remove();
    }
    if (finished) dispatchMain(finished);
  });
}

}  // namespace platform
