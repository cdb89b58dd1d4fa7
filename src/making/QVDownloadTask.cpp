/*
 * Checks a download record's state for the helper: whether its resume data can still restart the
 * transfer, and whether its task is running or suspended.
 */
#include "making/QVDownloadTask.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

bool QVDownloadTask::isResumeDataValid() const {
  if (resumeData.isEmpty()) return false;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(resumeData, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return false;
  const QString localPath =
      document.object().value(platform::DownloadSession::kResumeInfoLocalPathKey).toString();
  // Data naming a path that is missing, empty or no longer on disk cannot resume the transfer.
  return !localPath.isEmpty() && QFileInfo::exists(localPath);
}

bool QVDownloadTask::isActive() const {
  if (!downloadTask) return false;
  const auto state = downloadTask->state();
  return state == platform::DownloadTask::State::Running || state == platform::DownloadTask::State::Suspended;
}
