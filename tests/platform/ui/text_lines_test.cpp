/*
 * Checks breakLines, which splits text into lines no wider than a given width in a given font. The
 * cases cover Chinese rules: no closing punctuation at a line start and no lone last character.
 * They also cover line feeds, whole Latin words, and an optional line limit that cuts the last
 * line with an ellipsis.
 */
#include "platform/ui/TextLines.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <string>

namespace platform::ui {
namespace {

QFont lineFont() {
  QFont font;
  font.setFamilies({QStringLiteral("Noto Sans CJK SC")});
  font.setPixelSize(15);
  return font;
}

// The width that holds `count` ideographs of the font and no more.
double widthForIdeographs(int count) {
  // The half-pixel slack lets exactly count ideographs fit despite rounding, while one more
  // ideograph does not, so a fit of 4 allows four.
  return QFontMetricsF(lineFont()).horizontalAdvance(QString(count, QChar(0x4E00))) + 0.5;
}

struct LineBreakCase {
  std::string name;
  QString text;
  int fit;  // ideographs a line holds
  QStringList lines;
};

class BreakLines : public ::testing::TestWithParam<LineBreakCase> {};

TEST_P(BreakLines, BreaksWhereChineseTextMayBreak) {
  const LineBreakCase& given = GetParam();
  EXPECT_EQ(breakLines(given.text, lineFont(), widthForIdeographs(given.fit)), given.lines);
}

// In the widow case, eleven characters with room for ten would greedily leave "试" alone, so the
// expected lines hold nine and two; each generated test takes its case's name.
INSTANTIATE_TEST_SUITE_P(
    Texts, BreakLines,
    ::testing::Values(LineBreakCase{"FitsOnOneLine", "适合安静的夜晚。", 10, {"适合安静的夜晚。"}},
                      // Breaking at the fifth character would start the line with "。".
                      LineBreakCase{"ClosingPunctuationStaysWithTheCharacterBeforeIt",
                                    "一二三四。五六七八九十",
                                    4,
                                    {"一二三", "四。五六", "七八九十"}},
                      LineBreakCase{"TheLastLineTakesASecondCharacterFromTheLineAbove",
                                    "网络不太稳定请稍后再试",
                                    10,
                                    {"网络不太稳定请稍后", "再试"}},
                      LineBreakCase{"ALoneFullStopTakesTheCharacterBeforeItAndOneMore",
                                    "声音清澈适合安静的夜晚。",
                                    11,
                                    {"声音清澈适合安静的", "夜晚。"}},
                      LineBreakCase{"ALoneCharacterThatCannotBeHelpedStays", "一二", 1, {"一", "二"}},
                      LineBreakCase{"ALineFeedAlwaysBreaks", "一二\n三四", 10, {"一二", "三四"}},
                      LineBreakCase{
                          "LatinWordsStayWhole", "请升级 Tunora 再试", 5, {"请升级", "Tunora", "再试"}},
                      LineBreakCase{"NothingGivesNoLines", "", 5, {}}),
    [](const ::testing::TestParamInfo<LineBreakCase>& info) { return info.param.name; });

// The fourth argument caps the output at two lines; the 22 characters need three lines of eight,
// so the second line is cut, ends in an ellipsis, and still fits the width.
TEST(BreakLinesWithin, TextLeftOverEndsTheLastLineInAnEllipsis) {
  const QStringList lines =
      breakLines("声音清澈，适合安静的夜晚，也适合热闹的派对。", lineFont(), widthForIdeographs(8), 2);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], "声音清澈，适合安");
  EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
  EXPECT_LE(QFontMetricsF(lineFont()).horizontalAdvance(lines[1]), widthForIdeographs(8));
}

// Under the same two-line cap, text that fits in two lines comes back exactly as it would without
// the cap.
TEST(BreakLinesWithin, TextThatFitsIsShownWholeWithoutAnEllipsis) {
  EXPECT_EQ(breakLines("声音清澈适合安静的夜晚。", lineFont(), widthForIdeographs(11), 2),
            QStringList({"声音清澈适合安静的", "夜晚。"}));
}

}  // namespace
}  // namespace platform::ui
