/*
 * Tests the lyric view that shows one line of a song for a playback time. Each line has start and
 * end times, a position and two texts, the tune's words and the user's draft;
 * updateLyricWithTimepoint and updateDraftLyricWithTimepoint pick the line that covers the time
 * and show the matching text. The run helper applies a series of updates and checks the label text
 * and the selected line after each, so each list of updates reads as a timeline.
 */
#include "screens/QVSongLyricView.h"

#include "QtPrinters.h"

#include <QFontMetricsF>
#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Builds one line model from its fields.
std::shared_ptr<QVLyricModel> line(double start, double end, quint64 position, QString words, QString draft) {
  auto lyric = std::make_shared<QVLyricModel>();
  lyric->startTime = start;
  lyric->endTime = end;
  lyric->startPosition = position;
  lyric->lyric = std::move(words);
  lyric->draft = std::move(draft);
  return lyric;
}

enum class Words { Tune, Draft };

struct Update {
  double seconds;
  Words words;
  QString shown;
  int selected;  // index into the lines, -1 for none
};

class SongLyricViewTest : public ::testing::Test {
 protected:
  void run(const std::vector<Update>& updates) {
    for (const Update& update : updates) {
      SCOPED_TRACE(::testing::Message() << "t = " << update.seconds);
      if (update.words == Words::Tune) {
        view_.updateLyricWithTimepoint(update.seconds);
      } else {
        view_.updateDraftLyricWithTimepoint(update.seconds);
      }
      EXPECT_EQ(view_.lyricLabel()->text(), update.shown);
      // Compares pointers, so the selected line must be one of the exact shared objects in lines_.
      EXPECT_EQ(view_.selectedLyric(), update.selected < 0 ? nullptr : lines_[update.selected]);
    }
  }

  // The third line repeats the first one's words at its position, so it
  // counts as the same line.
  std::vector<std::shared_ptr<QVLyricModel>> lines_ = {
      line(10, 20, 0, "第一行歌词", "我的一行"),
      line(25, 30, 8, "第二行歌词", "我的二行"),
      line(30, 35, 0, "第一行歌词", "另一种词"),
  };
  // A 300×300 view; the label layout test relies on these numbers.
  QVSongLyricView view_{QRect(0, 0, 300, 300)};
};

TEST_F(SongLyricViewTest, ShowsTheLineAtTheTime) {
  view_.setUpWithLyrics(lines_);
  run({
      {15, Words::Tune, "第一行歌词", 0},
      {22, Words::Tune, "", -1},
      {15, Words::Tune, "第一行歌词", 0},
      {26, Words::Tune, "第二行歌词", 1},
      {5, Words::Tune, "", -1},
      {40, Words::Tune, "", -1},
      {10, Words::Tune, "第一行歌词", 0},
      {20, Words::Tune, "", -1},
      {30, Words::Tune, "第一行歌词", 2},
  });
}

TEST_F(SongLyricViewTest, DraftUpdatesShowTheUsersWords) {
  view_.setUpWithLyrics(lines_);
  // Draft updates select by the same times but show the user's words.
  run({
      {12, Words::Draft, "我的一行", 0},
      {27, Words::Draft, "我的二行", 1},
      {23, Words::Draft, "", -1},
  });
}

TEST_F(SongLyricViewTest, TheSameLineAgainChangesNothing) {
  view_.setUpWithLyrics(lines_);
  run({
      {15, Words::Tune, "第一行歌词", 0},
      {16, Words::Draft, "第一行歌词", 0},  // still inside the selected line
      {25, Words::Tune, "第二行歌词", 1},
      {32, Words::Draft, "另一种词", 2},
      // Leaving for an equal line keeps the selection and the text.
      {19, Words::Tune, "另一种词", 2},
  });
}

TEST_F(SongLyricViewTest, NewLinesTakeEffectAtTheNextChange) {
  view_.setUpWithLyrics(lines_);
  view_.updateLyricWithTimepoint(15);
  view_.setUpWithLyrics({lines_[1]});
  EXPECT_EQ(view_.lyricLabel()->text(), "第一行歌词") << "replacing the lines keeps the text";
  run({
      {16, Words::Tune, "第一行歌词", 0},  // the old selection still covers the time
      {21, Words::Tune, "", -1},
      {15, Words::Tune, "", -1},
  });
}

TEST_F(SongLyricViewTest, ALineWithoutWordsShowsNothing) {
  auto silent = std::make_shared<QVLyricModel>();
  silent->startTime = 0;
  silent->endTime = 5;
  // A line without words is still selected; the label just shows empty text.
  view_.setUpWithLyrics({silent});
  view_.updateLyricWithTimepoint(1);
  EXPECT_EQ(view_.selectedLyric(), silent);
  EXPECT_EQ(view_.lyricLabel()->text(), "");
}

TEST_F(SongLyricViewTest, LabelSitsAboveTheBottomAndGrowsWithTheText) {
  QLabel* label = view_.lyricLabel();
  // Before any text the label is inset 12 points on each side (276 of 300) and has zero height at
  // the top.
  EXPECT_EQ(label->geometry(), QRect(12, 0, 276, 0)) << "made with the view";
  EXPECT_TRUE(label->wordWrap());
  EXPECT_EQ(label->alignment(), Qt::AlignCenter);
  EXPECT_EQ(label->font().pixelSize(), 18);
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white));

  // Sixty copies of one Chinese character, much wider than 276 points at 18 pixels.
  const QString longWords = QString(60, QChar(0x6B4C));
  view_.setUpWithLyrics({line(0, 1, 0, "短句", ""), line(1, 2, 1, longWords, "")});
  view_.updateLyricWithTimepoint(0.5);
  const QRect single = label->geometry();
  view_.updateLyricWithTimepoint(1.5);
  const QRect wrapped = label->geometry();

  const QFontMetricsF metrics(label->font());
  for (const QRect& frame : {single, wrapped}) {
    EXPECT_EQ(frame.x(), 12);
    EXPECT_EQ(frame.width(), 276);
    // The bottom edge stays at 284, so the label grows upward as its text wraps.
    EXPECT_EQ(frame.y() + frame.height(), 300 - 16) << "bottom edge 16 points above the view's";
  }
  // A single line's height is the font's line height rounded up.
  EXPECT_EQ(single.height(), static_cast<int>(std::ceil(metrics.height())));
  EXPECT_GE(wrapped.height(), 3 * single.height()) << "60 characters wrap over several lines at 276 points";
}

}  // namespace
