#pragma once

#include "platform/DownloadSession.h"
#include "platform/Error.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// One requested download of the creation flow and what it takes to resume
// it. Owned by QVDownloadHelper and changed under its lock.
class QVDownloadTask {
 public:
  // The file's local path on success, the error otherwise.
  using CompletionHandler =
      std::function<void(const QString& filePath, const std::optional<platform::Error>& error)>;

  QString url;
  QString destinationDirectoryPath;
  QString directoryName;
  QString fileName;
  QString filePath;                                      // where the file lands
  std::shared_ptr<platform::DownloadTask> downloadTask;  // none while paused
  quint64 taskIdentifier = 0;
  QByteArray resumeData;
  CompletionHandler completionHandler;
  qint64 largestFile = platform::kLargestFileTransfer;  // what the file may come to

  // The resume data names a partial file that still exists.
  bool isResumeDataValid() const;
  // Its task is running or not yet started.
  bool isActive() const;
};
