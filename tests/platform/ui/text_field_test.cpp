/*
 * Tests TextField in three ways: its static difference, which reduces a before/after pair of
 * strings to one replaced range and its replacement; the change callback, which is asked before
 * each typed edit but not for text set by code; and that the desktop image picker offers no
 * camera.
 */
#include "platform/ui/ImagePicker.h"
#include "platform/ui/TextField.h"

#include <QTest>

#include <gtest/gtest.h>

using platform::ui::ImagePicker;
using platform::ui::TextField;

TEST(TextField, DifferenceNamesTheReplacedRangeAndItsReplacement) {
  struct Case {
    QString before;
    QString after;
    TextField::Range range;
    QString replacement;
  };
  // A range is {location, length} in the old text; where repeated characters make the edit
  // ambiguous, as in "1111" to "11111", the expected answer puts it at the end.
  const Case cases[] = {
      {"", "1", {0, 0}, "1"},       {"123", "1234", {3, 0}, "4"},   {"1234", "124", {2, 1}, ""},
      {"1234", "1x4", {1, 2}, "x"}, {"1111", "11111", {4, 0}, "1"}, {"abc", "", {0, 3}, ""},
  };
  for (const Case& entry : cases) {
    const auto [range, replacement] = TextField::difference(entry.before, entry.after);
    EXPECT_EQ(range, entry.range) << entry.before.toStdString() << " -> " << entry.after.toStdString();
    EXPECT_EQ(replacement, entry.replacement);
  }
}

TEST(TextField, AsksBeforeEachUserEditButNotForTextSetByCode) {
  TextField field;
  std::vector<std::pair<QString, QString>> asked;
  field.setShouldChangeCharacters(
      [&](const QString& text, TextField::Range range, const QString& replacement) {
        asked.emplace_back(text, replacement);
        // Allows only edits that leave three characters or fewer, so typing "d" after "abc" is
        // refused and the text stays "abc".
        return QString(text).replace(range.location, range.length, replacement).size() <= 3;
      });
  field.setText("ab");
  EXPECT_TRUE(asked.empty());
  QTest::keyClicks(&field, "cd");
  EXPECT_EQ(field.text(), "abc");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], std::make_pair(QString("ab"), QString("c")));
  EXPECT_EQ(asked[1], std::make_pair(QString("abc"), QString("d"))) << "asked with the text before the edit";
  QTest::keyClick(&field, Qt::Key_Backspace);
  EXPECT_EQ(field.text(), "ab");
  EXPECT_EQ(asked.back(), std::make_pair(QString("abc"), QString()));
}

TEST(ImagePicker, TheDesktopHasNoCamera) {
  EXPECT_FALSE(platform::ui::DesktopImagePicker().isSourceTypeAvailable(ImagePicker::SourceType::Camera));
}
