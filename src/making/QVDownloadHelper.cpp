/*
 * Keeps one record per requested file, starts each through a single background download session,
 * and lets a new request for the same file either join the running transfer or replace the record.
 * Pausing cancels running tasks so that they hand back resume data, which each task's completion
 * stores on its record; resuming starts new tasks from that data, or from the URL when no task
 * comes of it. The session identifier comes from a timestamp kept in user defaults, so removing
 * that key and the session makes the next task open a new session, which is how a change to the
 * mobile-data flag takes effect. A recursive mutex, shared with the completions, guards the
 * records and the flag. Reachability changes resume paused work on Wi-Fi or, on mobile data, ask
 * on the main thread whether to go on.
 */
#include "making/QVDownloadHelper.h"

#include "making/DownloadAlert.h"
#include "platform/BackgroundSessionEvents.h"
#include "platform/BuildSettings.h"
#include "platform/Dispatch.h"
#include "platform/DownloadSession.h"
#include "platform/KeyValueDiskCache.h"
#include "platform/NetworkActivityIndicator.h"
#include "platform/PathSegment.h"
#include "platform/Reachability.h"
#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QUrl>

#include <algorithm>

namespace {

using Status = platform::Reachability::Status;

// Reads the shared status anew on each call, so every decision uses the status at that moment.
Status networkStatus() { return platform::Reachability::shared().status(); }

// Escapes what a URL cannot hold (spaces, non-ASCII) and keeps escapes
// already there.
QString escapedUrl(const QString& url) {
  // Example: "a b" becomes "a%20b" while an existing "%20" stays as it is; toEncoded yields ASCII
  // bytes, so decoding them as Latin-1 loses nothing.
  return QString::fromLatin1(QUrl(url, QUrl::TolerantMode).toEncoded());
}

// Shows the network activity indicator when data is written and hides it when a download finishes.
// Once the session reports all its background events delivered, the stored completion handler is
// posted to the main thread if there is one.
platform::DownloadSession::Events sessionEvents() {
  platform::DownloadSession::Events events;
  events.didWriteData = [] {
    auto& indicator = platform::NetworkActivityIndicator::shared();
    // Checks first so that the many progress callbacks do not set the indicator again and again.
    if (!indicator.isVisible()) indicator.setVisible(true);
  };
  // Hides the indicator whenever any one download finishes; the next written data shows it again.
  events.didFinishDownloading = [] { platform::NetworkActivityIndicator::shared().setVisible(false); };
  events.didFinishEvents = [] {
    // Runs only when a handler is stored, and posts it to the main thread instead of calling it
    // inside the session's callback.
    if (auto handler = platform::BackgroundSessionEvents::takeCompletionHandler()) {
      platform::dispatchMain(std::move(handler));
    }
  };
  return events;
}

// Both requesters of one file hear how it ended, the first one first.
QVDownloadHelper::CompletionHandler joinedCompletion(QVDownloadHelper::CompletionHandler first,
                                                     QVDownloadHelper::CompletionHandler second) {
  // An empty side is returned as the other one, not wrapped, so joining a requester that gave no
  // handler adds no call.
  if (!first) return second;
  if (!second) return first;
  // Both handlers are moved into the lambda. Repeated joins nest, so three requesters of one file
  // are called in the order they asked, each with the same path and error.
  return [first = std::move(first), second = std::move(second)](const QString& filePath, const auto& error) {
    first(filePath, error);
    second(filePath, error);
  };
}

}  // namespace

// A function-local static, made once on the first call even when several threads call at the same
// time.
QVDownloadHelper& QVDownloadHelper::shared() {
  static QVDownloadHelper helper;
  return helper;
}

// After it registers for reachability changes, the constructor makes the session under the lock.
// This fixes its identifier, and on a first launch the timestamp in user defaults, before any
// download.
QVDownloadHelper::QVDownloadHelper() : lock_(std::make_shared<std::recursive_mutex>()), alive_(this) {
  reachabilityObservation_ = platform::NotificationCenter::defaultCenter().addObserver(
      platform::Reachability::kReachabilityDidChange,
      [this](const platform::Notification&) { networkingReachabilityDidChange(); });
  std::lock_guard lock(*lock_);
  urlSessionManager();
}

QVDownloadHelper::~QVDownloadHelper() = default;

// The timestamp is written only when absent, so the identifier stays the same across launches
// until the key is removed. Example: bundle B and stored value "12.500000" give
// "B.backgroundURLSession.12.500000".
QString QVDownloadHelper::sessionIdentifier() {
  if (!platform::UserDefaults::contains(kSessionTimestampKey)) {
    // Milliseconds over 1000 gives seconds with a fraction, and %f prints six decimals: 12500 ms
    // becomes "12.500000".
    const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    platform::UserDefaults::setValue(kSessionTimestampKey, QString::asprintf("%f", now));
  }
  return platform::BuildSettings::current().bundleIdentifier + QStringLiteral(".backgroundURLSession.") +
         platform::UserDefaults::value(kSessionTimestampKey).toString();
}

// Made lazily from the identifier and the mobile-data flag, which are read only at creation, so
// changing either one takes effect only after session_ is reset. Every caller shown holds lock_.
platform::DownloadSession& QVDownloadHelper::urlSessionManager() {
  if (!session_) {
    session_ = std::make_unique<platform::DownloadSession>(
        platform::DownloadSession::Configuration{sessionIdentifier(), enableDownloadViaWWAN_},
        sessionEvents());
  }
  return *session_;
}

void QVDownloadHelper::removeVideoDownloadTaskSessionConfigurationTimestampKey() {
  std::lock_guard lock(*lock_);
  // Tasks of the old session go on; only new ones use the new session.
  session_.reset();
  // With the key gone, the next urlSessionManager call writes a new timestamp and so uses a new
  // identifier.
  platform::UserDefaults::remove(kSessionTimestampKey);
}

void QVDownloadHelper::downloadWithUrl(const QString& url, const QString& destinationDirectoryPath,
                                       const QString& directoryName, const QString& fileName,
                                       CompletionHandler completionHandler, qint64 largestFile) {
  // These early returns, and the one for folders that cannot be prepared, never call the
  // completion handler.
  if (!platform::isSafePathSegment(directoryName) || !platform::isSafePathSegment(fileName)) return;
  std::lock_guard lock(*lock_);
  // Example: destination /d, directory v and file a.zip give folder /d/v and file path /d/v/a.zip.
  const QString folder = destinationDirectoryPath + QLatin1Char('/') + directoryName;
  // The parent is prepared before the subfolder inside it.
  if (!platform::KeyValueDiskCache::prepareFolder(destinationDirectoryPath) ||
      !platform::KeyValueDiskCache::prepareFolder(folder)) {
    return;
  }
  const QString filePath = folder + QLatin1Char('/') + fileName;
  // activeRecord takes lock_ again; the recursive mutex allows this on the same thread.
  if (const auto running = activeRecord(filePath); running && running->url == url) {
    // Joins the transfer under way; a second one would only wait for it and
    // then fetch the same bytes again.
    running->completionHandler =
        joinedCompletion(std::move(running->completionHandler), std::move(completionHandler));
    return;
  }
  auto record = std::make_shared<QVDownloadTask>();
  record->url = url;
  record->destinationDirectoryPath = destinationDirectoryPath;
  record->directoryName = directoryName;
  record->fileName = fileName;
  record->filePath = filePath;
  record->completionHandler = std::move(completionHandler);
  record->largestFile = largestFile;

  // The earlier record of this file stops, keeping what it has, and goes;
  // the new transfer waits for it and continues from what it left.
  for (const auto& earlier : downloadTasks_) {
    // Only records that still hold a task are cancelled; paused or finished records hold nothing
    // to cancel.
    if (earlier->filePath == record->filePath && earlier->downloadTask) {
      earlier->downloadTask->cancelByProducingResumeData();
    }
  }
  // Every record of this path goes, active or not, so after the push_back exactly one record per
  // path remains. Once a record is erased, its completion finds nothing through its weak pointer
  // and calls no handler, unless a copy from downloadTasks() still holds it.
  std::erase_if(downloadTasks_, [&](const auto& earlier) { return earlier->filePath == record->filePath; });

  downloadTasks_.push_back(record);
  // Empty resume data sends startTask straight to the URL.
  startTask(record, {});
}

// The completion holds the mutex through a shared pointer and the record through a weak pointer,
// so it neither keeps a dropped record alive nor reads members of a destroyed helper. It copies
// the handler and the path under the lock and calls the handler after releasing it, so a handler
// on another thread can call back into the helper without waiting on a thread that holds the lock.
void QVDownloadHelper::startTask(const std::shared_ptr<QVDownloadTask>& record,
                                 const QByteArray& resumeData) {
  auto completion = [lock = lock_, weakRecord = std::weak_ptr<QVDownloadTask>(record)](
                        const std::optional<platform::Error>& error, const QByteArray& resumeData) {
    const auto record = weakRecord.lock();
    if (!record) return;
    CompletionHandler handler;
    QString filePath;
    {
      std::lock_guard guard(*lock);
      // Resume data is stored only when an error is reported; a success leaves whatever the record
      // held before.
      if (error) record->resumeData = resumeData;
      handler = record->completionHandler;
      filePath = record->filePath;
    }
    if (handler) handler(filePath, error);
  };
  auto& session = urlSessionManager();
  std::shared_ptr<platform::DownloadTask> task;
  if (!resumeData.isEmpty())
    task = session.downloadTaskWithResumeData(resumeData, record->filePath, completion, record->largestFile);
  // When resuming yields no task, a fresh download from the escaped URL is made instead.
  if (!task)
    task = session.downloadTask(escapedUrl(record->url), record->filePath, completion, record->largestFile);
  task->setTaskDescription(record->filePath);
  record->downloadTask = task;
  // Only the first task's identifier is kept, and resumed tasks do not overwrite it; a task that
  // reported 0 lets the next one set it.
  if (record->taskIdentifier == 0) record->taskIdentifier = task->taskIdentifier();
  task->resume();
}

// Cancels without keeping resume data and forgets every record, then drops the session and its
// key, so the next download opens a new session.
void QVDownloadHelper::clear() {
  std::lock_guard lock(*lock_);
  cancelAllDownloadTask();
  removeVideoDownloadTaskSessionConfigurationTimestampKey();
}

void QVDownloadHelper::cancelAllDownloadTask() {
  std::lock_guard lock(*lock_);
  for (const auto& record : downloadTasks_) {
    // Finished and paused records are skipped; clearing the list then leaves their completions
    // with no record to report to.
    if (record->isActive()) record->downloadTask->cancel();
  }
  downloadTasks_.clear();
}

void QVDownloadHelper::cancelDownloadTaskByProducingResumeData() {
  std::lock_guard lock(*lock_);
  for (const auto& record : downloadTasks_) {
    if (!record->isActive()) continue;
    record->downloadTask->cancelByProducingResumeData();
    // Dropping the task marks the record as paused, which is what resumeAllDownloadTasks looks
    // for. The record's resume data is filled only when its completion delivers it.
    record->downloadTask.reset();
  }
}

void QVDownloadHelper::resumeAllDownloadTasks() {
  std::lock_guard lock(*lock_);
  for (const auto& record : downloadTasks_) {
    // Only paused records whose resume data still names an existing partial file restart; the
    // others stay as they are.
    if (!record->downloadTask && record->isResumeDataValid()) startTask(record, record->resumeData);
  }
}

void QVDownloadHelper::pauseAndDropSession() {
  // Tasks are cancelled while the old session still exists, and only then is it dropped, so the
  // next start opens a new session.
  cancelDownloadTaskByProducingResumeData();
  removeVideoDownloadTaskSessionConfigurationTimestampKey();
}

void QVDownloadHelper::downloadViaWWAN() {
  std::lock_guard lock(*lock_);
  // An early return when already enabled, so a repeated accept does not pause everything again.
  // When not on mobile data, only the flag changes, and a session made later carries it.
  if (enableDownloadViaWWAN_) return;
  enableDownloadViaWWAN_ = true;
  if (networkStatus() != Status::ViaWWAN) return;
  pauseAndDropSession();
  // The paused downloads go on in a new session that may use mobile data,
  // once their resume data has come in.
  platform::dispatchMainAfter(std::chrono::seconds(1), [alive = alive_.link()] {
    // Looks the helper up through its lifeline when the delay ends and does nothing if it is gone.
    if (const auto helper = alive.lock()) (*helper)->resumeAllDownloadTasks();
  });
}

void QVDownloadHelper::disableDownloadViaWWAN() {
  std::lock_guard lock(*lock_);
  enableDownloadViaWWAN_ = false;
  // Pauses only while on mobile data, so transfers over Wi-Fi go on; paused records wait for a
  // later resume, such as the next switch to Wi-Fi.
  if (networkStatus() == Status::ViaWWAN) pauseAndDropSession();
}

bool QVDownloadHelper::enableDownloadViaWWAN() const {
  std::lock_guard lock(*lock_);
  return enableDownloadViaWWAN_;
}

void QVDownloadHelper::setEnableDownloadViaWWAN(bool enable) {
  std::lock_guard lock(*lock_);
  // Changes only the flag; the current session keeps the value it was made with.
  enableDownloadViaWWAN_ = enable;
}

// The first record of the path whose task is running or suspended; downloadWithUrl keeps at most
// one record per path.
std::shared_ptr<QVDownloadTask> QVDownloadHelper::activeRecord(const QString& filePath) const {
  std::lock_guard lock(*lock_);
  const auto found = std::find_if(downloadTasks_.begin(), downloadTasks_.end(), [&](const auto& record) {
    return record->filePath == filePath && record->isActive();
  });
  return found == downloadTasks_.end() ? nullptr : *found;
}

bool QVDownloadHelper::isDownloading(const QString& filePath) const {
  return activeRecord(filePath) != nullptr;
}

QVDownloadHelper::Records QVDownloadHelper::downloadTasks() const {
  std::lock_guard lock(*lock_);
  return downloadTasks_;
}

// Only running or suspended tasks count. Example: two active tasks expecting 300 and 200 bytes
// give 500.
qint64 QVDownloadHelper::totalBytesExpectedToWrite() const {
  std::lock_guard lock(*lock_);
  qint64 total = 0;
  for (const auto& record : downloadTasks_) {
    if (record->isActive()) total += record->downloadTask->countOfBytesExpectedToReceive();
  }
  return total;
}

// Unlike totalBytesExpectedToWrite, this counts every record that holds a task, finished ones
// included, until the record is dropped. Example: 30 of 100 and 50 of 100 bytes give 80/200 = 0.4.
// The min keeps the result at 1 when more is received than expected.
float QVDownloadHelper::downloadProgress() const {
  std::lock_guard lock(*lock_);
  qint64 received = 0;
  qint64 expected = 0;
  for (const auto& record : downloadTasks_) {
    if (!record->downloadTask) continue;
    received += record->downloadTask->countOfBytesReceived();
    expected += record->downloadTask->countOfBytesExpectedToReceive();
  }
  if (expected <= 0) return 0.0f;
  return static_cast<float>(std::min(1.0, static_cast<double>(received) / static_cast<double>(expected)));
}

// Wi-Fi resumes paused records at once. On mobile data, with bytes still expected, an alert asks
// first: accepting enables mobile data and restarts the transfers in a new session, while refusing
// pauses them. Any other status does nothing.
void QVDownloadHelper::networkingReachabilityDidChange() {
  const Status status = networkStatus();
  if (status == Status::ViaWiFi) {
    resumeAllDownloadTasks();
    return;
  }
  const qint64 pending = totalBytesExpectedToWrite();
  if (status != Status::ViaWWAN || pending < 1) return;
  // The lifeline is checked both when the alert is shown and when a button is pressed, because the
  // helper may be gone at either moment.
  platform::onMainThreadWhileAlive(alive_.link(), [alive = alive_.link(), pending](QVDownloadHelper&) {
    const auto accept = [alive] {
      if (const auto helper = alive.lock()) (*helper)->downloadViaWWAN();
    };
    const auto refuse = [alive] {
      if (const auto helper = alive.lock()) (*helper)->disableDownloadViaWWAN();
    };
    // The title is built from the fixed text and from the byte count measured before the alert was
    // scheduled.
    presentDownloadAlert(downloadAlertTitle(QStringLiteral("需下载歌手语音库"), pending), accept, refuse);
  });
}
