#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace platform::ui {

// Lines of `text` no wider than `width` in `font`, broken where Unicode line
// breaking allows it, so that no line starts with closing punctuation ("。",
// "，", "）") and Latin words stay whole. Where it can, the last line is kept
// from holding a single character by moving the end of the line above down
// to it. A line feed in `text` always breaks.
QStringList breakLines(const QString& text, const QFont& font, double width);

// The same, cut to at most `maxLines` lines; when text is left over, the last
// line ends in "…" at the cut.
QStringList breakLines(const QString& text, const QFont& font, double width, int maxLines);

}  // namespace platform::ui
