/*
 * Checks the song grid cell: its size for a screen width, where its cover, labels and play-count
 * tag sit, and how a reused cell changes between songs and drafts. Songs come from the shared song
 * JSON, and drafts come from the shared draft helper, whose saved cover must show in the cell once
 * stored.
 */
#include "UiTestHelpers.h"
#include "listening_support.h"
#include "making/QVDraftHelper.h"
#include "making/QVDraftModel.h"
#include "model/QVSongModel.h"
#include "platform/ui/ImageView.h"
#include "screens/QVFillView.h"
#include "screens/QVImages.h"
#include "songgrid/QVSongCollectionViewCell.h"

#include <QFontMetricsF>
#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Builds song s1 with the given play count; pass std::nullopt to give the tune no name.
std::shared_ptr<QVSongModel> song(quint64 playCount, std::optional<QString> tuneName = "小幸运") {
  auto model = QVModelFromJSON<QVSongModel>(tunora::test::songJson("s1", playCount));
  model->tune->name = std::move(tuneName);
  return model;
}

TEST(SongCellTest, SizeFillsTwoColumnsOnEachScreenWidth) {
  struct Case {
    double screenWidth;
    QSizeF size;
  };
  // Each height is the width plus 50: 142→192, 169→219, 189→239.
  for (const Case& c : {Case{320, {142, 192}}, Case{375, {169, 219}}, Case{414, {189, 239}}}) {
    EXPECT_EQ(QVSongCollectionViewCell::sizeForCell(c.screenWidth), c.size) << c.screenWidth;
  }
  // With no width given, the window's width of 375 is used.
  EXPECT_EQ(QVSongCollectionViewCell::sizeForCell(), QSizeF(169, 219)) << "the window is 375 wide";
}

TEST(SongCellTest, LaysItsPartsOutUnderASquareCover) {
  QVSongCollectionViewCell cell;
  cell.resize(169, 219);
  cell.setUpWithSong(song(7));
  // The cover is a square as wide as the cell; both labels are inset 4 on each side, so 169 − 8 =
  // 161.
  EXPECT_EQ(cell.coverImageView()->geometry(), QRect(0, 0, 169, 169));
  EXPECT_EQ(cell.titleLabel()->geometry(), QRect(4, 177, 161, 16));
  EXPECT_EQ(cell.infoLabel()->geometry(), QRect(4, 197, 161, 16));
  EXPECT_EQ(cell.playCountView()->geometry().topLeft(), QPoint(8, 139));
  EXPECT_EQ(cell.playCountView()->height(), 22);
  EXPECT_EQ(cell.titleLabel()->text(), "歌s1");
  EXPECT_EQ(cell.infoLabel()->text(), "原曲/小幸运");
}

TEST(SongCellTest, PlayCountTagIsHiddenAtZeroAndFitsItsDigits) {
  QVSongCollectionViewCell cell;
  cell.show();
  cell.setUpWithSong(song(0));
  EXPECT_FALSE(cell.playCountView()->isVisible());

  cell.setUpWithSong(song(12345));
  ASSERT_TRUE(cell.playCountView()->isVisible()) << "a reused cell shows the tag again";
  QLabel* label = cell.playCountLabel();
  EXPECT_EQ(label->text(), "12345");
  const int textWidth = static_cast<int>(std::ceil(QFontMetricsF(label->font()).horizontalAdvance("12345")));
  // The label starts after a 22-pixel lead, is as wide as its text rounded up, and the tag adds 4
  // after it.
  EXPECT_EQ(label->geometry(), QRect(22, 0, textWidth, 22));
  EXPECT_EQ(cell.playCountView()->width(), 22 + textWidth + 4);

  const int fiveDigits = cell.playCountView()->width();
  cell.setUpWithSong(song(3));
  EXPECT_LT(cell.playCountView()->width(), fiveDigits) << "the tag shrinks for fewer digits";
}

TEST(SongCellTest, ASongWithoutTuneNameOrTitleLeavesNothingOfTheCellBefore) {
  QVSongCollectionViewCell cell;
  cell.setUpWithSong(song(5, "晴天"));
  auto bare = song(0, std::nullopt);
  bare->name.reset();
  // Both the tune name and the song's own name are cleared after a cell that had both.
  cell.setUpWithSong(bare);
  EXPECT_EQ(cell.titleLabel()->text(), "");
  // The info label keeps its prefix even with no tune name.
  EXPECT_EQ(cell.infoLabel()->text(), "原曲/");
}

TEST(SongCellTest, ADraftShowsItsSavedCoverOrThePlaceholderAndNoPlayCount) {
  QVDraftHelper& drafts = QVDraftHelper::shared();
  // A pair of its own each run: the cover saved below stays with its draft.
  static int runs = 0;
  // Each run gets a tune id of its own (t1, t2, …), so the draft and the cover saved below belong
  // to this run.
  drafts.setTune(*QVModelFromJSON<QVTuneModel>({{"_id", "t" + std::to_string(++runs)}, {"name", "晴天"}}));
  drafts.setSinger(*QVModelFromJSON<QVSingerModel>({{"_id", "g1"}, {"name", "小夜"}}));
  const std::shared_ptr<QVDraftModel> draft = drafts.currentDraft();

  QVSongCollectionViewCell cell;
  cell.show();
  cell.setUpWithSong(song(12));
  cell.setUpWithDraft(draft);
  EXPECT_FALSE(cell.playCountView()->isVisible()) << "a reused cell hides the tag";
  EXPECT_EQ(cell.titleLabel()->text(), "暂无标题");
  EXPECT_EQ(cell.infoLabel()->text(), "原曲/晴天");
  // The placeholder is converted to the format of the shown image first, so that the comparison is
  // of pixels only.
  EXPECT_EQ(cell.coverImageView()->image().toImage(),
            QVImages::named("global_placeholder")
                .toImage()
                .convertToFormat(cell.coverImageView()->image().toImage().format()));

  QImage cover(40, 40, QImage::Format_RGB32);
  cover.fill(QColor(200, 30, 30));
  drafts.saveCoverImage(cover);
  // Saving the cover can finish later, so the test waits until the draft's image can be read.
  ASSERT_TRUE(tunora::test::waitUntil([&] { return !drafts.imageForDraft(*draft).isNull(); }));
  draft->name = "夏天的歌";
  cell.setUpWithDraft(draft);
  EXPECT_EQ(cell.titleLabel()->text(), "夏天的歌");
  // The centre pixel of the 40×40 cover is the colour that was filled in.
  EXPECT_EQ(cell.coverImageView()->image().toImage().pixelColor(20, 20), QColor(200, 30, 30));
}

}  // namespace
