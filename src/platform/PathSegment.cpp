/*
 * Rejects an empty name, "." and any name holding a slash, a backslash, ".." anywhere (so "a..b"
 * too) or a NUL character.
 */
#include "platform/PathSegment.h"

namespace platform {

bool isSafePathSegment(const QString& segment) {
  if (segment.isEmpty() || segment == QStringLiteral(".")) return false;
  return !segment.contains(QLatin1Char('/')) && !segment.contains(QLatin1Char('\\')) &&
         !segment.contains(QStringLiteral("..")) && !segment.contains(QChar(0));
}

}  // namespace platform
