#pragma once

#include "making/QVDownloadTask.h"
#include "platform/NotificationCenter.h"

#include "platform/Dispatch.h"

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

namespace platform {
class DownloadSession;
}

// Downloads the creation flow's files: one record per requested download,
// pausing by cancelling with resume data and resuming from it, the
// mobile-data permission, the summed progress and the reaction to
// reachability changes. Safe from any thread; alerts go to the main thread.
//
// One file has one transfer: asking again for a file that is being
// downloaded from the same address joins that transfer (both completions
// run when it ends); asking for a file whose record is paused, finished or
// fed from another address replaces that record, and the new transfer
// continues from what the old one left.
class QVDownloadHelper {
 public:
  using CompletionHandler = QVDownloadTask::CompletionHandler;
  using Records = std::vector<std::shared_ptr<QVDownloadTask>>;

  static inline const QString kSessionTimestampKey =
      QStringLiteral("QVDownloadTaskSessionConfigurationTimestampKey");

  static QVDownloadHelper& shared();
  QVDownloadHelper();
  ~QVDownloadHelper();
  QVDownloadHelper(const QVDownloadHelper&) = delete;
  QVDownloadHelper& operator=(const QVDownloadHelper&) = delete;

  // Downloads `url` to destination/directoryName/fileName. Names that are
  // not safe path segments, or folders that cannot be made, start nothing.
  // A file longer than `largestFile` is refused.
  void downloadWithUrl(const QString& url, const QString& destinationDirectoryPath,
                       const QString& directoryName, const QString& fileName,
                       CompletionHandler completionHandler = {},
                       qint64 largestFile = platform::kLargestFileTransfer);

  // Cancels and forgets every download and makes the next one use a new
  // session.
  void clear();
  // Received over expected of every record's task, 0 to 1; 0 while nothing
  // is expected.
  float downloadProgress() const;
  // Bytes expected by the records whose task is running or not yet started.
  qint64 totalBytesExpectedToWrite() const;
  void networkingReachabilityDidChange();
  void cancelAllDownloadTask();
  void cancelDownloadTaskByProducingResumeData();
  void resumeAllDownloadTasks();
  void downloadViaWWAN();
  void disableDownloadViaWWAN();
  void removeVideoDownloadTaskSessionConfigurationTimestampKey();

  bool enableDownloadViaWWAN() const;
  void setEnableDownloadViaWWAN(bool enable);
  // A transfer into `filePath` is running or about to start.
  bool isDownloading(const QString& filePath) const;
  // The records as they are now.
  Records downloadTasks() const;
  // The session's identifier: made on first use, kept across launches.
  QString sessionIdentifier();

 private:
  platform::DownloadSession& urlSessionManager();
  std::shared_ptr<QVDownloadTask> activeRecord(const QString& filePath) const;
  void startTask(const std::shared_ptr<QVDownloadTask>& record, const QByteArray& resumeData);
  void pauseAndDropSession();

  // Shared with the transfer callbacks, which may outlive this helper.
  std::shared_ptr<std::recursive_mutex> lock_;
  std::unique_ptr<platform::DownloadSession> session_;
  Records downloadTasks_;
  bool enableDownloadViaWWAN_ = false;
  platform::OwnerLifeline<QVDownloadHelper> alive_;
  platform::NotificationCenter::Observation reachabilityObservation_;
};
