/*
 * Extracts every entry of a zip archive into a hidden staging folder made inside the destination,
 * then renames the staging folder's top-level entries into the destination. unzipArchive opens the
 * archive and the staging folder, and unpackAll walks the entries in archive order. The walk stops
 * the whole archive at the first symbolic link, escaping name, unreadable entry or failed write.
 * moveIntoPlace runs only after every entry has been written, and the staging folder is removed
 * when unzipArchive returns.
 */
#include "creation/ZipUnpacker.h"

#include "platform/PathSegment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <minizip/unzip.h>

#include <array>
#include <filesystem>
#include <memory>

namespace {

// Lets a unique_ptr close the minizip handle on every return path of unzipArchive.
struct ArchiveCloser {
  void operator()(void* archive) const { unzClose(archive); }
};
using Archive = std::unique_ptr<void, ArchiveCloser>;

constexpr unsigned long kUnixHost = 3;
constexpr unsigned long kFileTypeMask = 0170000;
constexpr unsigned long kSymbolicLink = 0120000;

// The high byte of version-made-by names the host system, and for Unix hosts the top 16 bits of
// the external attributes hold the file mode; 0170000 and 0120000 are the POSIX file-type mask and
// symbolic-link type.
bool isSymbolicLink(const unz_file_info64& info) {
  return (info.version >> 8) == kUnixHost && ((info.external_fa >> 16) & kFileTypeMask) == kSymbolicLink;
}

// The entry's path relative to the folder, or empty when it would leave it.
QString relativeEntryPath(const QString& name) {
  // Names starting with a slash or backslash, and drive-prefixed names such as "C:x", are refused
  // before splitting.
  if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) ||
      (name.size() > 1 && name[1] == QLatin1Char(':'))) {
    return {};
  }
  QStringList kept;
  // Empty segments are skipped, so "a//b/" comes back as "a/b"; any segment the platform check
  // refuses empties the whole result.
  for (const QString& segment : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (!platform::isSafePathSegment(segment)) return {};
    kept << segment;
  }
  return kept.join(QLatin1Char('/'));
}

QString writeEntry(void* archive, const QString& path) {
  // Parent folders are made for every file, so an entry listed before its folder entry, or with
  // none, still has somewhere to land.
  if (!QDir().mkpath(QFileInfo(path).absolutePath()))
    return QStringLiteral("cannot make the folder of %1").arg(path);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write %1").arg(path);
  if (unzOpenCurrentFile(archive) != UNZ_OK) return QStringLiteral("cannot read the entry %1").arg(path);
  std::array<char, 64 * 1024> buffer{};
  int read = 0;
  while ((read = unzReadCurrentFile(archive, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
    if (file.write(buffer.data(), read) != read) {
      unzCloseCurrentFile(archive);
      return QStringLiteral("cannot write %1").arg(path);
    }
  }
  // Closing checks the entry's CRC.
  const int closed = unzCloseCurrentFile(archive);
  // A negative read means inflating failed part way; either failure reports the entry as damaged
  // even though some bytes were already written.
  if (read < 0 || closed != UNZ_OK) return QStringLiteral("the entry %1 is damaged").arg(path);
  return {};
}

QString unpackAll(void* archive, const QString& staging) {
  for (int status = unzGoToFirstFile(archive); status != UNZ_END_OF_LIST_OF_FILE;
       status = unzGoToNextFile(archive)) {
    // Any status other than UNZ_OK or the end of the list stops the walk.
    if (status != UNZ_OK) return QStringLiteral("the archive is damaged");
    unz_file_info64 info{};
    // One byte less than the buffer is passed, so the zero-filled array always keeps a terminator.
    std::array<char, 1024> name{};
    if (unzGetCurrentFileInfo64(archive, &info, name.data(), static_cast<uLong>(name.size() - 1), nullptr, 0,
                                nullptr, 0) != UNZ_OK) {
      return QStringLiteral("the archive is damaged");
    }
    const QString entryName = QString::fromUtf8(name.data());
    if (isSymbolicLink(info)) return QStringLiteral("the archive holds a symbolic link: %1").arg(entryName);
    const QString relative = relativeEntryPath(entryName);
    if (relative.isEmpty()) return QStringLiteral("the entry %1 lies outside the folder").arg(entryName);
    const QString path = staging + QLatin1Char('/') + relative;
    // Folder entries end in '/'; they only make the folder and have no data to read.
    if (entryName.endsWith(QLatin1Char('/'))) {
      if (!QDir().mkpath(path)) return QStringLiteral("cannot make %1").arg(path);
      continue;
    }
    if (auto error = writeEntry(archive, path); !error.isEmpty()) return error;
  }
  return {};
}

QString moveIntoPlace(const QString& staging, const QString& destination) {
  // Hidden entries are included so dot-files from the archive are moved too.
  const auto entries = QDir(staging).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  for (const QFileInfo& entry : entries) {
    const QString target = destination + QLatin1Char('/') + entry.fileName();
    const QFileInfo existing(target);
    // std::filesystem::rename can't replace a non-empty folder, so an existing real folder of that
    // name is removed first; files are replaced by the rename itself.
    if (existing.isDir() && !existing.isSymLink()) QDir(target).removeRecursively();
    std::error_code error;
    std::filesystem::rename(entry.filePath().toStdString(), target.toStdString(), error);
    if (error) return QStringLiteral("cannot move %1 into place").arg(entry.fileName());
  }
  return {};
}

}  // namespace

QString unzipArchive(const QString& archivePath, const QString& destinationFolder) {
  // The destination must exist because the staging folder is made inside it, which keeps each
  // later rename on one file system.
  if (!QDir().mkpath(destinationFolder)) return QStringLiteral("cannot make %1").arg(destinationFolder);
  // QFile::encodeName gives the path in the local 8-bit file-name encoding for minizip's C
  // interface.
  Archive archive(unzOpen64(QFile::encodeName(archivePath).constData()));
  if (!archive) return QStringLiteral("%1 is no zip archive").arg(archivePath);
  // QTemporaryDir replaces XXXXXX with a unique suffix and deletes the folder, with whatever is
  // still in it, when it goes out of scope.
  QTemporaryDir staging(destinationFolder + QStringLiteral("/.unpacking-XXXXXX"));
  if (!staging.isValid()) return QStringLiteral("cannot make a staging folder in %1").arg(destinationFolder);
  if (auto error = unpackAll(archive.get(), staging.path()); !error.isEmpty()) return error;
  return moveIntoPlace(staging.path(), destinationFolder);
}
