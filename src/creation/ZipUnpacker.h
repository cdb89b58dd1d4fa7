#pragma once

#include <QString>

// Unpacks a zip archive into a folder, overwriting what is there. Entries
// that would land outside the folder ("../x", "/tmp/x", "C:x") and symbolic
// links refuse the whole archive. The archive is unpacked into a staging
// folder first and moved into place only when every entry came out whole,
// so a refused or damaged archive leaves the folder as it was. Returns an
// empty text on success, else what went wrong.
QString unzipArchive(const QString& archivePath, const QString& destinationFolder);
