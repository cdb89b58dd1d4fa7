/*
 * Unpacks a zip archive into a folder through a staging folder. readZipArchive streams the entries
 * into StagingWriter, which writes them under a hidden temporary folder inside the destination.
 * Only when reading succeeds does moveIntoPlace rename each top-level staged entry into the
 * destination. Keeping the staging folder inside the destination keeps std::filesystem::rename on
 * one file system. The limit on unpacked bytes comes from the caller or from largestUnpackedFor.
 */
#include "making/ZipUnpacker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>

namespace {

// Writes the entries as files and folders under the staging folder.
class StagingWriter : public ZipEntryWriter {
 public:
  explicit StagingWriter(QString folder) : folder_(std::move(folder)) {}

  QString makeFolder(const QString& path) override {
    const QString folder = folder_ + QLatin1Char('/') + path;
    return QDir().mkpath(folder) ? QString() : QStringLiteral("cannot make %1").arg(folder);
  }

  QString startFile(const QString& path) override {
    // Closes the previous entry's file, if any, before the one QFile is reused for the next path.
    file_.close();
    file_.setFileName(folder_ + QLatin1Char('/') + path);
    if (!QDir().mkpath(QFileInfo(file_).absolutePath()))
      return QStringLiteral("cannot make the folder of %1").arg(file_.fileName());
    if (!file_.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write %1").arg(file_.fileName());
    return {};
  }

  QString writeToFile(const char* data, qint64 size) override {
    return file_.write(data, size) == size ? QString()
                                           : QStringLiteral("cannot write %1").arg(file_.fileName());
  }

 private:
  QString folder_;
  QFile file_;
};

QString moveIntoPlace(const QString& staging, const QString& destination) {
  const auto entries = QDir(staging).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  for (const QFileInfo& entry : entries) {
    const QString target = destination + QLatin1Char('/') + entry.fileName();
    const QFileInfo existing(target);
    // A folder already at the target is removed first, since renaming onto a non-empty folder
    // fails; a symbolic link there is not followed into.
    if (existing.isDir() && !existing.isSymLink()) QDir(target).removeRecursively();
    std::error_code error;
    std::filesystem::rename(entry.filePath().toStdString(), target.toStdString(), error);
    if (error) return QStringLiteral("cannot move %1 into place").arg(entry.fileName());
  }
  return {};
}

}  // namespace

qint64 largestUnpackedFor(qint64 archiveBytes) {
  constexpr qint64 kInflation = 4;
  constexpr qint64 kMarginBytes = 1024 * 1024;
  // Example: a 10 MiB archive may unpack to 4 × 10 + 1 = 41 MiB; a negative size counts as 0,
  // giving 1 MiB.
  return kInflation * std::max<qint64>(archiveBytes, 0) + kMarginBytes;
}

QString unzipArchive(const QString& archivePath, const QString& destinationFolder) {
  return unzipArchive(archivePath, destinationFolder, largestUnpackedFor(QFileInfo(archivePath).size()));
}

QString unzipArchive(const QString& archivePath, const QString& destinationFolder, qint64 largestUnpacked) {
  if (!QDir().mkpath(destinationFolder)) return QStringLiteral("cannot make %1").arg(destinationFolder);
  QTemporaryDir staging(destinationFolder + QStringLiteral("/.unpacking-XXXXXX"));
  if (!staging.isValid()) return QStringLiteral("cannot make a staging folder in %1").arg(destinationFolder);
  {
    StagingWriter writer(staging.path());
    if (auto error = readZipArchive(archivePath, writer, largestUnpacked); !error.isEmpty()) return error;
  }
  return moveIntoPlace(staging.path(), destinationFolder);
}
