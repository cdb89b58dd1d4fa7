#pragma once

#include "platform/Error.h"
#include "platform/FileTransfer.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

namespace detail {
struct SessionState;
struct ResumeInfo;
}  // namespace detail

// One file download of a DownloadSession. Made suspended; resume() starts
// it. Its completion runs once, on the transfer's worker thread: without
// error the file lies at the destination.
class DownloadTask : public std::enable_shared_from_this<DownloadTask> {
 public:
  enum class State { Running, Suspended, Canceling, Completed };
  // `error` says why the file did not come (Cancelled when stopped, `code`
  // the server's status when one answered); `resumeData` is what a new task
  // needs to continue the download (see
  // DownloadSession::downloadTaskWithResumeData), empty when it cannot be.
  using Completion = std::function<void(const std::optional<Error>& error, const QByteArray& resumeData)>;

  ~DownloadTask();

  quint64 taskIdentifier() const { return identifier_; }
  QString taskDescription() const;
  void setTaskDescription(const QString& description);
  State state() const { return state_; }
  qint64 countOfBytesReceived() const { return received_; }
  // 0 while the length is unknown.
  qint64 countOfBytesExpectedToReceive() const { return expected_; }

  void resume();
  // Stops and forgets the download: the partial file goes.
  void cancel();
  // Stops the download keeping what has come; the completion's error
  // carries the resume data.
  void cancelByProducingResumeData();

 private:
  friend class DownloadSession;
  // A task with `resume` continues from it; one without continues what a
  // paused download of `url` to `destination` left, if anything.
  DownloadTask(std::shared_ptr<detail::SessionState> session, QString url,
               std::shared_ptr<const detail::ResumeInfo> resume, QString destination, Completion completion,
               qint64 largestFile);
  void run();
  bool mayTransferNow() const;
  void finish(const std::optional<Error>& error, const QByteArray& resumeData = {});

  std::shared_ptr<detail::SessionState> session_;
  const QString url_;
  std::shared_ptr<const detail::ResumeInfo> resume_;
  const QString destination_;
  const Completion completion_;
  const qint64 largestFile_;
  const quint64 identifier_;
  mutable std::mutex mutex_;
  QString description_;
  std::atomic<State> state_{State::Suspended};
  std::atomic<bool> keepResumeData_{false};
  std::atomic<qint64> received_{0};
  std::atomic<qint64> expected_{0};
};

// The stand-in for a background URL session: downloads run on worker
// threads, land in a partial file beside their destination ("<dest>.part")
// and are moved into place once whole. Paused or failed downloads keep
// their resume data beside the destination as well ("<dest>.resume"), so a
// later download of the same address to the same destination continues,
// also after a restart of the program. Tasks outlive the session object
// that made them. Two tasks for one destination never write at once: the
// later one waits for the earlier to stop.
//
// A transfer runs while the device is on Wi-Fi, or on mobile data when the
// session allows it; otherwise it waits (keeping what has come) until it
// may go on.
class DownloadSession {
 public:
  struct Configuration {
    QString identifier;
    bool allowsCellularAccess = false;
    // A file growing past this, or past the length its answer declared, is
    // refused and removed.
    qint64 largestFile = kLargestFileTransfer;
  };
  // Called on transfer threads.
  struct Events {
    std::function<void()> didWriteData;
    std::function<void()> didFinishDownloading;
    // No task of the session is under way any more.
    std::function<void()> didFinishEvents;
  };

  // The resume data entry naming the partial file.
  static inline const QString kResumeInfoLocalPathKey = QStringLiteral("NSURLSessionResumeInfoLocalPath");

  DownloadSession(Configuration configuration, Events events);
  ~DownloadSession();
  const Configuration& configuration() const;

  // `largestFile` bounds this file within the session's own bound.
  std::shared_ptr<DownloadTask> downloadTask(const QString& url, const QString& destination,
                                             DownloadTask::Completion completion,
                                             qint64 largestFile = kLargestFileTransfer);
  // None when the resume data cannot be read.
  std::shared_ptr<DownloadTask> downloadTaskWithResumeData(const QByteArray& resumeData,
                                                           const QString& destination,
                                                           DownloadTask::Completion completion,
                                                           qint64 largestFile = kLargestFileTransfer);

 private:
  std::shared_ptr<detail::SessionState> state_;
};

}  // namespace platform
