/*
 * Reads and writes bracketed timed-lyric lines. parseLine turns one line into its model, and
 * parseLyric applies it to every line, giving up at the first bad one.
 */
#include "model/QVLrcHelper.h"

#include "model/DecimalText.h"
#include "model/QVNumberText.h"

#include <QStringList>

namespace {

// The line's model, or nullptr when the line is malformed.
std::shared_ptr<QVLyricModel> parseLine(QStringView line) {
  if (line.size() < 2) return nullptr;
  // The opening character is skipped unchecked; only "]" and the spaces count.
  const QList<QStringView> bracketPieces = line.sliced(1).split(u']');
  // Example: "[1.5 3 0 4]hi" leaves "1.5 3 0 4" and "hi". A second "]" in the words makes three
  // pieces and refuses the line, and doubled spaces make empty pieces, so the count is no longer
  // four.
  if (bracketPieces.size() != 2) return nullptr;
  const QList<QStringView> numbers = bracketPieces[0].split(u' ');
  if (numbers.size() != 4) return nullptr;

  auto lyric = std::make_shared<QVLyricModel>();
  lyric->startTime = doubleValue(numbers[0]);
  lyric->endTime = doubleValue(numbers[1]);
  lyric->startPosition = unsignedLongLongValue(numbers[2]);
  lyric->length = unsignedLongLongValue(numbers[3]);
  lyric->lyric = bracketPieces[1].toString();
  return lyric;
}

}  // namespace

std::optional<QVLyricLines> QVLrcHelper::parseLyric(const QString& text) {
  QString withoutReturns = text;
  withoutReturns.remove(u'\r');
  QVLyricLines lines;
  // Every piece counts, so an empty text or a trailing "\n" yields an empty line, which parseLine
  // refuses as too short.
  for (const QStringView line : QStringView(withoutReturns).split(u'\n')) {
    auto lyric = parseLine(line);
    if (!lyric) return std::nullopt;
    lines.push_back(std::move(lyric));
  }
  return lines;
}

QString QVLrcHelper::buildLrcWithLyrics(const QVLyricLines& lines) {
  QStringList texts;
  texts.reserve(static_cast<qsizetype>(lines.size()));
  for (const auto& line : lines) {
    // Writes the user's words, not the tune's; a missing draft writes nothing after "]".
    texts.append(QStringLiteral("[%1 %2 %3 %4]%5")
                     .arg(shortestDecimalText(line->startTime, DecimalNotation::Shortest),
                          shortestDecimalText(line->endTime, DecimalNotation::Shortest),
                          QString::number(line->startPosition), QString::number(line->length),
                          line->draft.value_or(QString())));
  }
  return texts.join(u'\n');
}
