/*
 * Downloads a URL into a ".part" file beside its destination and moves it into place when
 * complete, keeping a ".resume" JSON sidecar so a failed or paused download can continue later. A
 * task does nothing until resume() hands run() to the transfer pool. run() first claims the
 * destination so each file has one writer, waits while the network may not be used, and calls back
 * through the session's shared events. The session and all its tasks share one SessionState, whose
 * active count fires didFinishEvents when the last started task finishes.
 */
#include "platform/DownloadSession.h"

#include "platform/FileTransfer.h"
#include "platform/Reachability.h"
#include "platform/WorkerPool.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <set>
#include <thread>

namespace platform {

namespace detail {

// Held by the session and by each task through a shared_ptr, so it lives as long as the last task
// does.
struct SessionState {
  DownloadSession::Configuration configuration;
  DownloadSession::Events events;
  // Raised when a task starts, or when a suspended task is cancelled, and lowered in finish();
  // reaching zero fires didFinishEvents.
  std::atomic<int> active{0};
};

// Where a download stands: the address, the partial file and what of it
// can be kept.
struct ResumeInfo {
  QString url;
  QString partialPath;
  qint64 offset = 0;
  QByteArray validator;

  // The validator is stored as a Latin-1 string, and the partial path sits under the public key
  // kResumeInfoLocalPathKey.
  QByteArray data() const {
    const QJsonObject object{{DownloadSession::kResumeInfoLocalPathKey, partialPath},
                             {QStringLiteral("url"), url},
                             {QStringLiteral("offset"), offset},
                             {QStringLiteral("validator"), QString::fromLatin1(validator)}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
  }

  // Rejects text that is not a JSON object, as well as a missing url or partial path and a
  // negative offset; a missing offset reads as 0.
  static std::optional<ResumeInfo> read(const QByteArray& data) {
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    ResumeInfo info;
    info.url = object.value(QStringLiteral("url")).toString();
    info.partialPath = object.value(DownloadSession::kResumeInfoLocalPathKey).toString();
    info.offset = object.value(QStringLiteral("offset")).toInteger();
    info.validator = object.value(QStringLiteral("validator")).toString().toLatin1();
    if (info.url.isEmpty() || info.partialPath.isEmpty() || info.offset < 0) return std::nullopt;
    return info;
  }
};

}  // namespace detail

namespace {

using detail::ResumeInfo;

Error cancelled() { return {Error::Kind::Cancelled, QStringLiteral("cancelled")}; }

// For "/music/a.mp3" these give "/music/a.mp3.part" and "/music/a.mp3.resume".
QString partialPathFor(const QString& destination) { return destination + QStringLiteral(".part"); }
QString resumePathFor(const QString& destination) { return destination + QStringLiteral(".resume"); }

// Long transfers get threads of their own rather than the shared pool's.
WorkerPool& transferPool() {
  static WorkerPool pool(16);
  return pool;
}

// Atomic, so tasks made on any thread get distinct identifiers starting at 1.
std::atomic<quint64> nextIdentifier{1};

// The destinations being written now, so that one file has one writer.
class DestinationClaims {
 public:
  static DestinationClaims& shared() {
    static DestinationClaims claims;
    return claims;
  }
  // Waits until `path` is free, unless `giveUp` answers true first.
  bool claim(const QString& path, const std::function<bool()>& giveUp) {
    // The wait is timed at 50 ms, so `giveUp` is checked again even when no release comes. A false
    // return leaves the busy set unchanged.
    std::unique_lock lock(mutex_);
    while (busy_.count(path) > 0) {
      if (giveUp()) return false;
      changed_.wait_for(lock, std::chrono::milliseconds(50));
    }
    busy_.insert(path);
    return true;
  }
  void release(const QString& path) {
    {
      std::lock_guard lock(mutex_);
      busy_.erase(path);
    }
    // Notified after the lock is let go, so the woken waiters do not block on it at once.
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<QString> busy_;
};

// What a fresh download of `url` to `destination` can continue from.
ResumeInfo startingPoint(const QString& url, const QString& destination) {
  // A stored sidecar counts only if it names the same URL and the same partial path. Otherwise the
  // download starts at offset 0 with no validator.
  QFile stored(resumePathFor(destination));
  if (stored.open(QIODevice::ReadOnly)) {
    const auto info = ResumeInfo::read(stored.readAll());
    if (info && info->url == url && info->partialPath == partialPathFor(destination)) return *info;
  }
  return ResumeInfo{url, partialPathFor(destination), 0, {}};
}

void forget(const ResumeInfo& info, const QString& destination) {
  QFile::remove(info.partialPath);
  QFile::remove(resumePathFor(destination));
}

bool keep(const ResumeInfo& info, const QString& destination) {
  // QSaveFile writes to a temporary file and replaces the sidecar only on commit, so a failed
  // write leaves the old one intact. Any failed step returns false.
  QSaveFile file(resumePathFor(destination));
  return file.open(QIODevice::WriteOnly) && file.write(info.data()) >= 0 && file.commit();
}

bool moveIntoPlace(const QString& from, const QString& to) {
  std::error_code error;
  // Converted to UTF-8 paths; on failure the error code is set and false is returned instead of an
  // exception.
  std::filesystem::rename(from.toStdString(), to.toStdString(), error);
  return !error;
}

}  // namespace

DownloadTask::DownloadTask(std::shared_ptr<detail::SessionState> session, QString url,
                           std::shared_ptr<const ResumeInfo> resume, QString destination,
                           Completion completion, qint64 largestFile)
    : session_(std::move(session)),
      url_(std::move(url)),
      resume_(std::move(resume)),
      destination_(std::move(destination)),
      completion_(std::move(completion)),
      largestFile_(largestFile),
      identifier_(nextIdentifier++) {}

DownloadTask::~DownloadTask() = default;

QString DownloadTask::taskDescription() const {
  std::lock_guard lock(mutex_);
  return description_;
}

void DownloadTask::setTaskDescription(const QString& description) {
  std::lock_guard lock(mutex_);
  description_ = description;
}

void DownloadTask::resume() {
  State expected = State::Suspended;
  // Only a suspended task starts. A second call, or a call after cancel, does nothing.
  if (!state_.compare_exchange_strong(expected, State::Running)) return;
  ++session_->active;
  // shared_from_this() keeps the task alive until run() returns.
  transferPool().start([self = shared_from_this()] { self->run(); });
}

void DownloadTask::cancel() {
  State expected = State::Running;
  // A running task only changes state here; run() sees it at the next progress call or wait and
  // ends itself.
  if (state_.compare_exchange_strong(expected, State::Canceling)) return;
  expected = State::Suspended;
  // Never started: it ends here.
  if (state_.compare_exchange_strong(expected, State::Canceling)) {
    // Counted first, so that the decrement in finish() balances it; the completion then runs on
    // the caller's thread.
    ++session_->active;
    finish(cancelled());
  }
}

void DownloadTask::cancelByProducingResumeData() {
  // Set before cancel(), so run() sees it when it decides whether to keep the partial file.
  keepResumeData_ = true;
  cancel();
}

bool DownloadTask::mayTransferNow() const {
  switch (Reachability::shared().status()) {
    case Reachability::Status::ViaWiFi:
      return true;
    case Reachability::Status::ViaWWAN:
      // Cellular transfer is allowed only when the session's configuration permits it.
      return session_->configuration.allowsCellularAccess;
    case Reachability::Status::NotReachable:
      return false;
  }
  return false;
}

void DownloadTask::run() {
  // The program ending stops a transfer as a pause would: its resume data stays.
  const auto exiting = [] { return transferPool().isStopping(); };
  const auto canceling = [this, &exiting] { return state_ == State::Canceling || exiting(); };
  // Gives up while waiting if the task is cancelled or the pool is stopping, and ends as cancelled
  // without touching any file.
  if (!DestinationClaims::shared().claim(destination_, canceling)) {
    finish(cancelled());
    return;
  }
  // Read once the destination is ours, so that what an earlier writer
  // left is seen.
  ResumeInfo info = resume_ ? *resume_ : startingPoint(url_, destination_);
  std::optional<Error> error;
  QByteArray resumeData;
  FileTransferResult result;
  while (true) {
    while (!canceling() && !mayTransferNow()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (canceling()) break;
    // The size limit is the smaller of the task's and the session's largest file.
    FileTransferRequest request{info.url,    info.partialPath,
                                info.offset, info.validator,
                                {},          std::min(largestFile_, session_->configuration.largestFile)};
    // A negative expected size is stored as 0. Returning false asks the transfer to stop, which
    // happens on cancellation or when the network may no longer be used.
    request.progress = [this, &canceling](qint64 received, qint64 expected) {
      received_ = received;
      expected_ = std::max<qint64>(expected, 0);
      if (session_->events.didWriteData) session_->events.didWriteData();
      return !canceling() && mayTransferNow();
    };
    result = transferToFile(request);
    // The next round, or later resume data, continues from what is actually on disk.
    info.offset = result.bytesOnDisk;
    if (!result.validator.isEmpty()) info.validator = result.validator;
    // Stopped because the network may no longer be used: wait and go on.
    if (!result.stopped || canceling()) break;
  }
  if (canceling()) {
    error = cancelled();
    // The cancellation error still carries the last HTTP status.
    error->code = result.statusCode;
  } else if (!result.complete()) {
    error = result.error;
  } else if (!moveIntoPlace(info.partialPath, destination_)) {
    error = Error{Error::Kind::FileError, QStringLiteral("cannot move the file to %1").arg(destination_)};
  }
  const bool cancelled = error && error->kind == Error::Kind::Cancelled;
  if (!error) {
    QFile::remove(resumePathFor(destination_));
  } else if ((!cancelled || keepResumeData_ || exiting()) && info.offset > 0 && result.statusCode != 416 &&
             !result.refused && keep(info, destination_)) {
    resumeData = info.data();
  } else {
    forget(info, destination_);
  }
  // Released before the callbacks, so a task waiting on this destination can start while they run.
  DestinationClaims::shared().release(destination_);
  if (session_->events.didFinishDownloading) session_->events.didFinishDownloading();
  finish(error, resumeData);
}

void DownloadTask::finish(const std::optional<Error>& error, const QByteArray& resumeData) {
  state_ = State::Completed;
  if (completion_) completion_(error, resumeData);
  // The last task that was started and then finishes fires didFinishEvents.
  if (--session_->active == 0 && session_->events.didFinishEvents) session_->events.didFinishEvents();
}

DownloadSession::DownloadSession(Configuration configuration, Events events)
    : state_(std::make_shared<detail::SessionState>()) {
  state_->configuration = std::move(configuration);
  state_->events = std::move(events);
}

DownloadSession::~DownloadSession() = default;

const DownloadSession::Configuration& DownloadSession::configuration() const { return state_->configuration; }

std::shared_ptr<DownloadTask> DownloadSession::downloadTask(const QString& url, const QString& destination,
                                                            DownloadTask::Completion completion,
                                                            qint64 largestFile) {
  // With no resume info, run() looks for a sidecar only once it holds the destination.
  return std::shared_ptr<DownloadTask>(
      new DownloadTask(state_, url, nullptr, destination, std::move(completion), largestFile));
}

std::shared_ptr<DownloadTask> DownloadSession::downloadTaskWithResumeData(const QByteArray& resumeData,
                                                                          const QString& destination,
                                                                          DownloadTask::Completion completion,
                                                                          qint64 largestFile) {
  const auto info = ResumeInfo::read(resumeData);
  // Unreadable resume data gives no task at all.
  if (!info) return nullptr;
  return std::shared_ptr<DownloadTask>(new DownloadTask(state_, info->url,
                                                        std::make_shared<const ResumeInfo>(*info),
                                                        destination, std::move(completion), largestFile));
}

}  // namespace platform
