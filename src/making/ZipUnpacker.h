#pragma once

#include "making/ZipArchiveReader.h"

#include <QString>

// What a voice library archive of `archiveBytes` may unpack to. A library
// is sampled sound, which deflate barely shrinks; four times the archive
// and 1 MiB leave ample room, while a bomb of zeros unpacks to a thousand
// times its size.
qint64 largestUnpackedFor(qint64 archiveBytes);

// Unpacks a zip archive into a folder, overwriting what is there, by the
// rules of readZipArchive (no entry outside the folder, no symbolic link, at
// most `largestUnpacked` bytes). The archive is unpacked into a staging
// folder first and moved into place only when every entry came out whole,
// so a refused or damaged archive leaves the folder as it was. Returns an
// empty text on success, else what went wrong.
QString unzipArchive(const QString& archivePath, const QString& destinationFolder, qint64 largestUnpacked);
// The same for a voice library: at most largestUnpackedFor the archive's size.
QString unzipArchive(const QString& archivePath, const QString& destinationFolder);
