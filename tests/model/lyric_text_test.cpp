/*
 * Tests the text form of lyric lines, "[start end position length]words", and the checks kept on
 * QVLyricModel. QVLrcHelper::parseLyric either turns a whole text into lines or refuses all of it.
 * buildLrcWithLyrics writes each line's draft back in that form. A round-trip test shows that
 * parsing built text gives the drafts as lyrics with the same numbers. Further tests cover the
 * length and character checks on a draft, equality and hash by words and position only, and
 * archiving.
 */
#include "model/QVFileModel.h"
#include "model/QVLrcHelper.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

namespace {

// Expected or input values of one line, in the order the bracket writes them.
struct Line {
  double startTime;
  double endTime;
  quint64 startPosition;
  quint64 length;
  QString words;
};

// Puts the words in draft rather than lyric, because buildLrcWithLyrics writes drafts.
std::shared_ptr<QVLyricModel> lineWithDraft(const Line& line) {
  auto lyric = std::make_shared<QVLyricModel>();
  lyric->startTime = line.startTime;
  lyric->endTime = line.endTime;
  lyric->startPosition = line.startPosition;
  lyric->length = line.length;
  lyric->draft = line.words;
  return lyric;
}

struct ParseCase {
  const char* name;
  QString text;
  std::optional<std::vector<Line>> expected;  // nullopt: the text is refused
};

void PrintTo(const ParseCase& param, std::ostream* out) { *out << param.name; }

class ParseLyricTest : public ::testing::TestWithParam<ParseCase> {};

// A parsed line carries its words in lyric, leaves draft empty and isDuplicate false. A single bad
// line makes the whole result nullopt rather than a shorter list.
TEST_P(ParseLyricTest, ParsesOrRefusesTheWholeText) {
  const auto lines = QVLrcHelper::parseLyric(GetParam().text);
  if (!GetParam().expected) {
    EXPECT_FALSE(lines.has_value());
    return;
  }
  ASSERT_TRUE(lines.has_value());
  const auto& expected = *GetParam().expected;
  ASSERT_EQ(lines->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& line = *(*lines)[i];
    EXPECT_EQ(line.startTime, expected[i].startTime) << i;
    EXPECT_EQ(line.endTime, expected[i].endTime) << i;
    EXPECT_EQ(line.startPosition, expected[i].startPosition) << i;
    EXPECT_EQ(line.length, expected[i].length) << i;
    EXPECT_EQ(line.lyric, expected[i].words) << i;
    EXPECT_EQ(line.draft, std::nullopt) << i;
    EXPECT_FALSE(line.isDuplicate) << i;
  }
}

// Every line split at "\n" must be non-empty, so a trailing newline or a blank line refuses the
// text. The first character opens the bracket whatever it is, and exactly four
// single-space-separated pieces must come before the first ']'. Words may not contain ']'. Pieces
// are read leniently: "1.5x" gives 1.5, "2e1" gives 20, "3.9" as a position gives 3, and letters
// give 0. A position of -1 is stored as the largest quint64. Carriage returns are dropped
// anywhere, so "1\r.5" reads as 1.5.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseLyricTest,
    ::testing::Values(
        ParseCase{"OneLine", u"[0 1.5 0 4]春眠不觉"_qs, std::vector<Line>{{0, 1.5, 0, 4, u"春眠不觉"_qs}}},
        ParseCase{"TwoLines", u"[0 1.5 0 4]春眠不觉\n[1.5 3.25 4 4]处处闻啼"_qs,
                  std::vector<Line>{{0, 1.5, 0, 4, u"春眠不觉"_qs}, {1.5, 3.25, 4, 4, u"处处闻啼"_qs}}},
        ParseCase{"EmptyText", "", std::nullopt}, ParseCase{"TrailingNewline", "[0 1 0 1]a\n", std::nullopt},
        ParseCase{"EmptyLineInside", "[0 1 0 1]a\n\n[1 2 1 1]b", std::nullopt},
        ParseCase{"OneCharacterLine", "[", std::nullopt},
        ParseCase{"SpaceBeforeBracket", "[0 1.5 0 4 ]abc", std::nullopt},
        ParseCase{"TwoSpacesInARow", "[0  1.5 0 4]abc", std::nullopt},
        ParseCase{"ThreeNumbers", "[0 1.5 0]abc", std::nullopt},
        ParseCase{"NoClosingBracket", "[0 1.5 0 4abc", std::nullopt},
        ParseCase{"BracketInWords", "[0 1 0 1]a]b", std::nullopt},
        ParseCase{"OnlyBrackets", "[]", std::nullopt},
        ParseCase{"AnyOpeningCharacter", "x0 1 2 3]abc", std::vector<Line>{{0, 1, 2, 3, "abc"}}},
        ParseCase{"NonNumericPieces", "[a b c d]words", std::vector<Line>{{0, 0, 0, 0, "words"}}},
        ParseCase{"LenientNumbers", "[1.5x 2e1 3.9 +4]a", std::vector<Line>{{1.5, 20, 3, 4, "a"}}},
        ParseCase{"NegativePositionStoredUnsigned", "[0 1 -1 2]a",
                  std::vector<Line>{{0, 1, std::numeric_limits<quint64>::max(), 2, "a"}}},
        ParseCase{"EmptyWords", "[0 1 0 1]", std::vector<Line>{{0, 1, 0, 1, ""}}},
        ParseCase{"LeadingSpacesOfWordsKept", "[0 1 0 2]  ab", std::vector<Line>{{0, 1, 0, 2, "  ab"}}},
        ParseCase{"CarriageReturnLineEnds", "[0 1 0 1]a\r\n[1 2 1 1]b",
                  std::vector<Line>{{0, 1, 0, 1, "a"}, {1, 2, 1, 1, "b"}}},
        ParseCase{"CarriageReturnAnywhere", "[0 1\r.5 0 1]a\rb", std::vector<Line>{{0, 1.5, 0, 1, "ab"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Input lyric and draft, and the three results expected from the model's checks.
struct MatchCase {
  const char* name;
  std::optional<QString> lyric;
  std::optional<QString> draft;
  bool lengthMatch;
  bool characterMatch;
  bool hasEdit;
};

void PrintTo(const MatchCase& param, std::ostream* out) { *out << param.name; }

class LyricMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(LyricMatchTest, WorksOutTheChecksFromLyricAndDraft) {
  QVLyricModel line;
  line.lyric = GetParam().lyric;
  line.draft = GetParam().draft;
  EXPECT_EQ(line.lengthMatch(), GetParam().lengthMatch);
  EXPECT_EQ(line.characterMatch(), GetParam().characterMatch);
  EXPECT_EQ(line.hasEdit(), GetParam().hasEdit);
}

// lengthMatch compares lengths in UTF-16 units, and a missing lyric matches an empty draft.
// characterMatch needs a present draft whose every unit lies in U+4E00..U+9FA5. The boundary cases
// show the range is inclusive and that surrogate halves fall outside it. In each case listed,
// hasEdit is true exactly when both other checks are.
INSTANTIATE_TEST_SUITE_P(
    Drafts, LyricMatchTest,
    ::testing::Values(MatchCase{"SameLengthChinese", u"春眠不觉"_qs, u"处处闻啼"_qs, true, true, true},
                      MatchCase{"TooShort", u"春眠不觉"_qs, u"处处闻"_qs, false, true, false},
                      MatchCase{"LatinLetter", u"春眠不觉"_qs, u"处处闻a"_qs, true, false, false},
                      MatchCase{"Digit", u"春眠"_qs, u"1二"_qs, true, false, false},
                      MatchCase{"ChinesePunctuation", u"春眠"_qs, u"你，"_qs, true, false, false},
                      MatchCase{"MissingDraft", u"春眠"_qs, std::nullopt, false, false, false},
                      MatchCase{"BothMissing", std::nullopt, std::nullopt, true, false, false},
                      MatchCase{"EmptyDraftForMissingLyric", std::nullopt, u""_qs, true, true, true},
                      MatchCase{"RangeBoundaries", u"春眠"_qs, u"\u4E00\u9FA5"_qs, true, true, true},
                      MatchCase{"JustPastTheRange", u"春眠"_qs, u"\u4DFF\u9FA6"_qs, true, false, false},
                      // U+20000 takes two UTF-16 code units and lies outside the range.
                      MatchCase{"LengthInUtf16Units", u"\U00020000"_qs, u"春眠"_qs, true, true, true},
                      MatchCase{"SupplementaryCharacterDraft", u"春眠"_qs, u"\U00020000"_qs, true, false,
                                false}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines to build from and the exact text expected.
struct BuildCase {
  const char* name;
  std::vector<Line> lines;
  QString expected;
};

void PrintTo(const BuildCase& param, std::ostream* out) { *out << param.name; }

class BuildLrcTest : public ::testing::TestWithParam<BuildCase> {};

TEST_P(BuildLrcTest, WritesDraftsWithShortestNumbers) {
  QVLyricLines lines;
  for (const auto& line : GetParam().lines) lines.push_back(lineWithDraft(line));
  EXPECT_EQ(QVLrcHelper::buildLrcWithLyrics(lines), GetParam().expected);
}

// Lines are joined by one "\n" with none at the end, and no lines give an empty string. Times use
// the shortest form, so 12.0 becomes "12" and 1e21 becomes "1e+21". Counters are written as whole
// unsigned numbers, and "%1%2" shows the words are not used as a format string.
INSTANTIATE_TEST_SUITE_P(
    Lines, BuildLrcTest,
    ::testing::Values(BuildCase{"NoLines", {}, ""},
                      BuildCase{"TwoLinesOneNewline",
                                {{0, 1.5, 0, 4, u"处处闻啼"_qs}, {12.0, 13.25, 4, 3, u"夜来风"_qs}},
                                u"[0 1.5 0 4]处处闻啼\n[12 13.25 4 3]夜来风"_qs},
                      BuildCase{
                          "ShortestFractions", {{0.1, 1.0 / 3, 7, 1, "a"}}, "[0.1 0.3333333333333333 7 1]a"},
                      BuildCase{"LargeNumbers",
                                {{123456.789, 1e21, std::numeric_limits<quint64>::max(), 0, "a"}},
                                "[123456.789 1e+21 18446744073709551615 0]a"},
                      BuildCase{"PercentSignsStayLiteral", {{1, 2, 3, 4, "%1%2"}}, "[1 2 3 4]%1%2"}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the draft is written, so a line without one ends at ']' even though it has lyric words.
TEST(BuildLrc, LineWithoutDraftWritesNoWords) {
  auto line = lineWithDraft({1, 2, 3, 4, ""});
  line->draft.reset();
  line->lyric = "tune words";
  EXPECT_EQ(QVLrcHelper::buildLrcWithLyrics({line}), "[1 2 3 4]");
}

// Times such as i * 0.1 + 1/7 have long binary expansions, so exact equality after parsing shows
// the shortest text loses nothing. arg(QChar(0x4E00 + i)) gives each line different words.
TEST(BuildLrc, ParsingTheBuiltTextGivesTheDraftsAsLyrics) {
  QVLyricLines written;
  for (int i = 0; i < 50; ++i) {
    written.push_back(lineWithDraft({i * 0.1, i * 0.1 + 1.0 / 7, static_cast<quint64>(i * 3), 3,
                                     QString(u"月光照%1"_qs).arg(QChar(0x4E00 + i))}));
  }
  const auto parsed = QVLrcHelper::parseLyric(QVLrcHelper::buildLrcWithLyrics(written));
  ASSERT_TRUE(parsed.has_value());
  ASSERT_EQ(parsed->size(), written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    const auto& before = *written[i];
    const auto& after = *(*parsed)[i];
    EXPECT_EQ(after.lyric, before.draft) << i;
    EXPECT_EQ(after.startTime, before.startTime) << i;
    EXPECT_EQ(after.endTime, before.endTime) << i;
    EXPECT_EQ(after.startPosition, before.startPosition) << i;
    EXPECT_EQ(after.length, before.length) << i;
  }
}

// Only lyric and startPosition take part. The retimed copy differs in every other field yet must
// be equal and hash alike, while a change to either compared field, or another class, breaks
// equality.
TEST(LyricEquality, ComparesWordsAndPositionOnly) {
  QVLyricModel line;
  line.lyric = u"春眠不觉"_qs;
  line.startPosition = 4;
  line.startTime = 1;

  QVLyricModel retimed = line;
  retimed.startTime = 9;
  retimed.endTime = 10;
  retimed.length = 7;
  retimed.draft = u"处处闻啼"_qs;
  retimed.isDuplicate = true;
  EXPECT_TRUE(line.isEqual(retimed));
  EXPECT_EQ(line.hash(), retimed.hash());

  QVLyricModel otherWords = line;
  otherWords.lyric = u"春眠不晓"_qs;
  QVLyricModel otherPosition = line;
  otherPosition.startPosition = 5;
  QVFileModel file;
  for (const QVBaseModel* other :
       std::initializer_list<const QVBaseModel*>{&otherWords, &otherPosition, &file}) {
    EXPECT_FALSE(line.isEqual(*other)) << other->className().toStdString();
  }
}

// toJSON of the restored line must match, including draft and isDuplicate. Both texts are four
// characters inside the checked range, so hasEdit must hold after restoring.
TEST(LyricArchive, KeepsEveryStoredField) {
  auto line = lineWithDraft({1.25, 2.5, 8, 4, u"处处闻啼"_qs});
  line->lyric = u"春眠不觉"_qs;
  line->isDuplicate = true;
  const auto restored = QVBaseModel::unarchive<QVLyricModel>(line->archive());
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->toJSON(), line->toJSON());
  EXPECT_TRUE(restored->hasEdit());
}

}  // namespace
