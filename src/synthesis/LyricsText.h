#pragma once

#include <QString>

namespace synthesis {

// The engine reads each lyric character as three bytes of UTF-8 and knows
// only the unified ideographs 一 (U+4E00) to 龥 (U+9FA5).
bool isSingableLyrics(const QString& lyrics);

}  // namespace synthesis
