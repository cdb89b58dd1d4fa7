/*
 * Checks lyrics one UTF-16 unit at a time. Any unit outside U+4E00 to U+9FA5, such as a space or
 * punctuation, makes them unsingable.
 */
#include "synthesis/LyricsText.h"

#include <algorithm>

namespace synthesis {

bool isSingableLyrics(const QString& lyrics) {
  return std::all_of(lyrics.begin(), lyrics.end(), [](QChar character) {
    return character.unicode() >= 0x4E00 && character.unicode() <= 0x9FA5;
  });
}

}  // namespace synthesis
