#pragma once

#include <QString>

namespace platform {

// Whether `segment` may be used as one file or folder name inside a folder
// of ours: not empty, not "." and without "/", "\\", ".." or NUL, so that
// names taken from outside data can never reach beyond that folder.
bool isSafePathSegment(const QString& segment);

}  // namespace platform
