#pragma once

#include <QByteArray>
#include <QString>

// Where the entries of a zip archive go, in archive order, each path
// relative to the folder the archive unpacks into. Each answers an error
// text, empty when done.
class ZipEntryWriter {
 public:
  virtual ~ZipEntryWriter() = default;
  virtual QString makeFolder(const QString& path) = 0;
  // Starts the file; the bytes of the entry follow through writeToFile.
  virtual QString startFile(const QString& path) = 0;
  virtual QString writeToFile(const char* data, qint64 size) = 0;
};

// Reads a zip archive and hands its entries to `writer`. Refuses the
// archive at the first entry that would land outside the folder ("../x",
// "/tmp/x", "C:x"), that is a symbolic link or that fails its CRC, and
// refuses it before any entry when the entries declare more than
// `largestUnpacked` bytes in all (no entry comes out longer than it
// declares). Answers an empty
// text when every entry came out whole, else what went wrong.
QString readZipArchive(const QString& archivePath, ZipEntryWriter& writer, qint64 largestUnpacked);
// The same for an archive held in memory.
QString readZipArchive(const QByteArray& archive, ZipEntryWriter& writer, qint64 largestUnpacked);
