/*
 * Wraps text into lines with QTextLayout at a fixed width, then lays it out again with the line
 * above the last one narrowed while the last line holds one letter or digit. Line feeds are first
 * turned into Unicode line separators so the layout breaks at them. Each line's text is cut from
 * that laid-out string, with trailing spaces and separators trimmed. The capped variant stops at
 * the limit and elides all the text left over into its last line.
 */
#include "platform/ui/TextLines.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <functional>
#include <vector>

namespace platform::ui {
namespace {

struct Line {
  int start = 0;
  int length = 0;
};

// Lays `text` out line by line, each line as wide as `widthOfLine` says.
std::vector<Line> layOut(const QString& text, const QFont& font,
                         const std::function<double(int)>& widthOfLine) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  std::vector<Line> lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // The width callback gets the index of the line being made, so a single line can be narrower
    // than the rest.
    line.setLineWidth(widthOfLine(static_cast<int>(lines.size())));
    lines.push_back({line.textStart(), line.textLength()});
  }
  layout.endLayout();
  return lines;
}

QString textOf(const QString& text, const Line& line) {
  QString shown = text.mid(line.start, line.length);
  while (!shown.isEmpty() && (shown.back().isSpace() || shown.back() == QChar::LineSeparator)) shown.chop(1);
  return shown;
}

bool holdsOneCharacter(const QString& line) {
  // Only letters and digits count, so punctuation next to a lone character is ignored, and a line
  // with none also passes.
  return std::count_if(line.begin(), line.end(), [](QChar c) { return c.isLetterOrNumber(); }) <= 1;
}

// Moves the end of the line above the last one down, a piece at a time, while
// the last line holds one character and the number of lines stays.
std::vector<Line> withoutLoneLastCharacter(const QString& text, const QFont& font, double width,
                                           std::vector<Line> lines) {
  constexpr int kTries = 3;
  const QFontMetricsF metrics(font);
  std::vector<Line> tried = lines;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    if (tried.size() < 2 || !holdsOneCharacter(textOf(text, tried.back()))) break;
    const int above = static_cast<int>(tried.size()) - 2;
    // One unit narrower than its text now needs, so the last piece of that line wraps down onto
    // the last line.
    const double narrower =
        metrics.horizontalAdvance(textOf(text, tried[static_cast<std::size_t>(above)])) - 1;
    tried = layOut(text, font, [&](int index) { return index == above ? narrower : width; });
    // A retry that changes the line count is dropped and the first layout kept.
    if (tried.size() != lines.size()) return lines;
  }
  // A lone character after three tries also keeps the first layout.
  return holdsOneCharacter(textOf(text, tried.back())) ? lines : tried;
}

std::vector<Line> linesOf(const QString& text, const QFont& font, double width) {
  if (text.isEmpty()) return {};
  auto lines = layOut(text, font, [width](int) { return width; });
  return withoutLoneLastCharacter(text, font, width, std::move(lines));
}

QString withLineSeparators(QString text) { return text.replace(QLatin1Char('\n'), QChar::LineSeparator); }

}  // namespace

QStringList breakLines(const QString& text, const QFont& font, double width) {
  const QString laidOut = withLineSeparators(text);
  QStringList shown;
  for (const Line& line : linesOf(laidOut, font, width)) shown << textOf(laidOut, line);
  return shown;
}

QStringList breakLines(const QString& text, const QFont& font, double width, int maxLines) {
  const QString laidOut = withLineSeparators(text);
  const auto lines = linesOf(laidOut, font, width);
  QStringList shown;
  for (const Line& line : lines) {
    // With maxLines 2 and four lines, the second line becomes all text from its start, separators
    // turned to spaces, elided to the width; a limit that falls on the last line shows it whole.
    if (shown.size() + 1 == maxLines && &line != &lines.back()) {
      const QString rest = laidOut.mid(line.start).replace(QChar::LineSeparator, QLatin1Char(' '));
      shown << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
      break;
    }
    shown << textOf(laidOut, line);
  }
  return shown;
}

}  // namespace platform::ui
