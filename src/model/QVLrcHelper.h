#pragma once

#include "model/QVLyricModel.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

using QVLyricLines = std::vector<std::shared_ptr<QVLyricModel>>;

// Reads and writes the timed lyric text: one line per lyric line,
//   "[" start " " end " " position " " length "]" words
// lines joined by "\n", start and end in decimal seconds.
class QVLrcHelper {
 public:
  // The lines of `text` in order, or nullopt when any line is malformed
  // (too short, not exactly one "]", not exactly four numbers). Numbers are
  // read leniently: one that is not numeric reads as 0. "\r" is ignored.
  static std::optional<QVLyricLines> parseLyric(const QString& text);

  // The text of the user's words (`draft`) of `lines`, numbers in their
  // shortest decimal form, no "\n" after the last line.
  static QString buildLrcWithLyrics(const QVLyricLines& lines);
};
