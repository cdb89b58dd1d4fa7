/*
 * Unpacks a zip archive, from a file or from bytes in memory, through minizip and hands each entry
 * to a ZipEntryWriter. Before anything is written, the sizes declared in the archive's directory
 * are summed and checked against a bound. An entry is refused when it is a Unix symbolic link or
 * when its name is absolute, has a drive letter or holds a segment that fails isSafePathSegment.
 * Folders go to makeFolder, and files are streamed in 64 KiB pieces. The first failure stops the
 * walk and is returned as a message; an empty string means success.
 */
#include "making/ZipArchiveReader.h"

#include "platform/PathSegment.h"

#include <QFile>
#include <QStringList>

#include <minizip/unzip.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace {

// Lets unique_ptr close the archive with unzClose on every return path.
struct ArchiveCloser {
  void operator()(void* archive) const { unzClose(archive); }
};
using Archive = std::unique_ptr<void, ArchiveCloser>;

constexpr unsigned long kUnixHost = 3;
constexpr unsigned long kFileTypeMask = 0170000;
constexpr unsigned long kSymbolicLink = 0120000;

// The high byte of "version made by" names the host system. For Unix hosts, the upper 16 bits of
// the external attributes hold the file mode, whose type bits are compared with the symbolic link
// type.
bool isSymbolicLink(const unz_file_info64& info) {
  return (info.version >> 8) == kUnixHost && ((info.external_fa >> 16) & kFileTypeMask) == kSymbolicLink;
}

// The entry's path relative to the folder, or empty when it would leave it.
QString relativeEntryPath(const QString& name) {
  // Rejects a leading slash or backslash and drive-letter names such as "C:x" before any segment
  // is looked at.
  if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) ||
      (name.size() > 1 && name[1] == QLatin1Char(':'))) {
    return {};
  }
  QStringList kept;
  // Empty parts are skipped, so "a//b/" becomes "a/b"; a single failing segment rejects the whole
  // name.
  for (const QString& segment : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (!platform::isSafePathSegment(segment)) return {};
    kept << segment;
  }
  return kept.join(QLatin1Char('/'));
}

// An archive in memory, read through minizip's file functions.
struct MemoryFile {
  // A reference, so the bytes must outlive the archive handle.
  const QByteArray& bytes;
  ZPOS64_T position = 0;
};

// Ignores the name and the mode; the opaque MemoryFile itself serves as the stream, rewound to 0.
voidpf openMemory(voidpf opaque, const void*, int) {
  static_cast<MemoryFile*>(opaque)->position = 0;
  return opaque;
}

uLong readMemory(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* file = static_cast<MemoryFile*>(stream);
  // seekMemory never moves past the end, so available never goes below zero. Example: 100 bytes at
  // position 90 and a request for 64 copy 10.
  const auto available = static_cast<ZPOS64_T>(file->bytes.size()) - file->position;
  const auto count = static_cast<uLong>(std::min<ZPOS64_T>(size, available));
  std::memcpy(buffer, file->bytes.constData() + file->position, count);
  file->position += count;
  return count;
}

// Reports 0 bytes written, so any write fails.
uLong writeMemory(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T tellMemory(voidpf, voidpf stream) { return static_cast<MemoryFile*>(stream)->position; }

long seekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* file = static_cast<MemoryFile*>(stream);
  const auto size = static_cast<ZPOS64_T>(file->bytes.size());
  const ZPOS64_T base = origin == ZLIB_FILEFUNC_SEEK_CUR   ? file->position
                        : origin == ZLIB_FILEFUNC_SEEK_END ? size
                                                           : 0;
  // Compares base with size - offset instead of adding them, so the sum cannot wrap. Example: size
  // 100, base 90 and offset 20 fail because 90 > 80, while a seek exactly to the end is allowed.
  if (offset > size || base > size - offset) return -1;
  file->position = base + offset;
  return 0;
}

// Nothing to free, because the stream is the caller's MemoryFile.
int closeMemory(voidpf, voidpf) { return 0; }
int errorMemory(voidpf, voidpf) { return 0; }

// The sum of the sizes every entry declares; -1 when the list is damaged.
qint64 declaredUnpackedSize(void* archive, qint64 largest) {
  qint64 total = 0;
  // Any status other than OK or the end of the list ends the walk with -1.
  for (int status = unzGoToFirstFile(archive); status != UNZ_END_OF_LIST_OF_FILE;
       status = unzGoToNextFile(archive)) {
    unz_file_info64 info{};
    if (status != UNZ_OK ||
        unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
      return -1;
    }
    // Past the bound the exact sum no longer matters (and cannot overflow).
    if (info.uncompressed_size > static_cast<ZPOS64_T>(largest - total)) return largest + 1;
    total += static_cast<qint64>(info.uncompressed_size);
  }
  return total;
}

// minizip ends each entry at the size the archive's directory declares for
// it, so the declared sizes bound what is written.
QString writeEntry(void* archive, const QString& path, ZipEntryWriter& writer) {
  if (auto error = writer.startFile(path); !error.isEmpty()) return error;
  if (unzOpenCurrentFile(archive) != UNZ_OK) return QStringLiteral("cannot read the entry %1").arg(path);
  std::array<char, 64 * 1024> buffer;  // only what was read is used: no need to zero it
  int read = 0;
  // unzReadCurrentFile returns the bytes read, 0 at the entry's end, or a negative error, which
  // ends the loop and is reported below.
  while ((read = unzReadCurrentFile(archive, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
    if (QString error = writer.writeToFile(buffer.data(), read); !error.isEmpty()) {
      unzCloseCurrentFile(archive);
      return error;
    }
  }
  // Closing checks the entry's CRC.
  const int closed = unzCloseCurrentFile(archive);
  // A read error and a failed close, such as a CRC mismatch, give the same message.
  if (read < 0 || closed != UNZ_OK) return QStringLiteral("the entry %1 is damaged").arg(path);
  return {};
}

QString readEntries(void* archive, ZipEntryWriter& writer, qint64 largestUnpacked) {
  // The whole directory is checked first, so an archive over the bound writes nothing.
  const qint64 declared = declaredUnpackedSize(archive, largestUnpacked);
  if (declared < 0) return QStringLiteral("the archive is damaged");
  if (declared > largestUnpacked)
    return QStringLiteral("the archive unpacks to more than %1 bytes").arg(largestUnpacked);
  for (int status = unzGoToFirstFile(archive); status != UNZ_END_OF_LIST_OF_FILE;
       status = unzGoToNextFile(archive)) {
    if (status != UNZ_OK) return QStringLiteral("the archive is damaged");
    unz_file_info64 info{};
    // Zero-filled and offered one byte less than its size, so the name stays terminated even when
    // minizip cuts a longer one short.
    std::array<char, 1024> name{};
    if (unzGetCurrentFileInfo64(archive, &info, name.data(), static_cast<uLong>(name.size() - 1), nullptr, 0,
                                nullptr, 0) != UNZ_OK) {
      return QStringLiteral("the archive is damaged");
    }
    const QString entryName = QString::fromUtf8(name.data());
    if (isSymbolicLink(info)) return QStringLiteral("the archive holds a symbolic link: %1").arg(entryName);
    const QString relative = relativeEntryPath(entryName);
    if (relative.isEmpty()) return QStringLiteral("the entry %1 lies outside the folder").arg(entryName);
    // A name ending in "/" is a folder entry; relativeEntryPath has already dropped that slash.
    const QString error = entryName.endsWith(QLatin1Char('/')) ? writer.makeFolder(relative)
                                                               : writeEntry(archive, relative, writer);
    if (!error.isEmpty()) return error;
  }
  return {};
}

}  // namespace

QString readZipArchive(const QString& archivePath, ZipEntryWriter& writer, qint64 largestUnpacked) {
  // encodeName turns the path into the 8-bit file-system encoding that minizip's char path
  // expects.
  Archive archive(unzOpen64(QFile::encodeName(archivePath).constData()));
  if (!archive) return QStringLiteral("%1 is no zip archive").arg(archivePath);
  return readEntries(archive.get(), writer, largestUnpacked);
}

QString readZipArchive(const QByteArray& bytes, ZipEntryWriter& writer, qint64 largestUnpacked) {
  // The bytes are read in place. archive is declared after file, so it is closed before file goes
  // away.
  MemoryFile file{bytes};
  zlib_filefunc64_def functions{openMemory, readMemory,  writeMemory, tellMemory,
                                seekMemory, closeMemory, errorMemory, &file};
  // The name only reaches openMemory, which ignores it.
  Archive archive(unzOpen2_64("archive in memory", &functions));
  if (!archive) return QStringLiteral("the bytes are no zip archive");
  return readEntries(archive.get(), writer, largestUnpacked);
}
