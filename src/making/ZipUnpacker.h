#pragma once

#include "making/ZipArchiveReader.h"

#include <QString>

// Unpacks a zip archive into a folder, overwriting what is there, by the
// rules of readZipArchive (no entry outside the folder, no symbolic link, at
// most `largestUnpacked` bytes). The archive is unpacked into a staging
// folder first and moved into place only when every entry came out whole,
// so a refused or damaged archive leaves the folder as it was. Returns an
// empty text on success, else what went wrong.
QString unzipArchive(const QString& archivePath, const QString& destinationFolder,
                     qint64 largestUnpacked = kLargestUnpackedArchive);
