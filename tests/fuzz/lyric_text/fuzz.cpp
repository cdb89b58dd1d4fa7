// Feeds arbitrary text to the lyric parser. Whatever parses must survive a
// write and a second parse with the same words and positions.
#include "model/QVLrcHelper.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto lines = QVLrcHelper::parseLyric(text);
  if (!lines) return 0;
  require(!lines->empty());

  for (const auto& line : *lines) {
    line->draft = line->lyric;
    // Computed checks must hold together for any words.
    require(line->hasEdit() == (line->lengthMatch() && line->characterMatch()));
  }
  const auto reparsed = QVLrcHelper::parseLyric(QVLrcHelper::buildLrcWithLyrics(*lines));
  require(reparsed.has_value());
  require(reparsed->size() == lines->size());
  for (std::size_t i = 0; i < lines->size(); ++i) {
    const auto& before = *(*lines)[i];
    const auto& after = *(*reparsed)[i];
    require(after.lyric == before.lyric);
    // Positions read as signed 64-bit numbers; larger ones saturate.
    constexpr auto kSignedMax = static_cast<quint64>(std::numeric_limits<qint64>::max());
    if (before.startPosition <= kSignedMax) require(after.startPosition == before.startPosition);
    if (before.length <= kSignedMax) require(after.length == before.length);
    if (std::isfinite(before.startTime)) require(after.startTime == before.startTime);
    if (std::isfinite(before.endTime)) require(after.endTime == before.endTime);
  }
  return 0;
}
