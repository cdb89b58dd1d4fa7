/*
 * Checks the layout and texts of the tune, singer and event page headers at 375 points wide. Each
 * test sizes a header, feeds it a model and compares geometry and label contents. The tune tests
 * also check that a header set up again keeps nothing from the tune before.
 */
#include "UiTestHelpers.h"
#include "listening/QVEventHeaderView.h"
#include "listening/QVSingerHeaderView.h"
#include "listening/QVTuneHeaderView.h"
#include "model/QVEventModel.h"
#include "model/QVSingerModel.h"
#include "model/QVTuneModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "screens/QVFillView.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// This is tune t1 with 12 songs; an empty originalSinger means the tune has no original singer.
std::shared_ptr<QVTuneModel> tune(quint64 difficulty, std::optional<QString> originalSinger) {
  auto model = QVModelFromJSON<QVTuneModel>({{"_id", "t1"}, {"name", "山海之间"}, {"songCount", 12}});
  model->difficulty = difficulty;
  model->originalSinger = std::move(originalSinger);
  return model;
}

// The vertical centre in parent coordinates, kept as a double so half points survive.
double centreY(const QWidget* widget) { return widget->geometry().top() + widget->height() / 2.0; }

TEST(PageHeadersTest, HeightsOnA375PointScreen) {
  EXPECT_EQ(QVTuneHeaderView::heightForView(), 250);
  EXPECT_EQ(QVSingerHeaderView::heightForView(), 250);
  EXPECT_EQ(QVEventHeaderView::heightForView(), 462);
}

// The 75-point cover at y 98 is centred at 135, and the text block beside it at x 123, 16 past the
// cover's right edge at 107, is centred on 135 too.
TEST(PageHeadersTest, TuneHeaderCentresCoverAndLinesBelowTheStatusBar) {
  QVTuneHeaderView header;
  header.resize(375, 250);
  header.setUpWithTune(tune(3, "周远"));
  header.show();
  EXPECT_EQ(header.coverImageView()->geometry(), QRect(32, 98, 75, 75)) << "centred at y 135";
  EXPECT_EQ(header.nameLabel()->text(), "山海之间");
  EXPECT_EQ(header.originalSingerLabel()->text(), "原唱/周远");
  EXPECT_EQ(header.nameLabel()->x(), 123);
  const int blockTop = header.nameLabel()->y();
  const int blockBottom = header.difficultyLabel()->geometry().bottom() + 1;
  EXPECT_NEAR((blockTop + blockBottom) / 2.0, 135, 1);
  EXPECT_EQ(header.originalSingerLabel()->y(), header.nameLabel()->geometry().bottom() + 1 + 8);

  // Three stars right after "难度", end to end, on its line.
  int shown = 0;
  // Stars start 12 points after the difficulty label, abut one another and share its centre line;
  // difficulty 3 shows three.
  int left = header.difficultyLabel()->geometry().right() + 1 + 12;
  for (platform::ui::ImageView* star : header.starViews()) {
    if (!star->isVisible()) continue;
    ++shown;
    EXPECT_EQ(star->x(), left);
    EXPECT_NEAR(centreY(star), centreY(header.difficultyLabel()), 1);
    left += star->width();
  }
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(header.bottomCoverView()->geometry(), QRect(0, 206, 375, 44));
  EXPECT_EQ(header.songCountLabel()->text(), "12");
  EXPECT_EQ(header.songCountTitleLabel()->text(), "改编");
  const int pairLeft = header.songCountLabel()->x();
  const int pairRight = header.songCountTitleLabel()->geometry().right() + 1;
  // The count and its title sit 8 apart, and the pair is centred, so its left and right edges sum
  // to 375.
  EXPECT_NEAR(pairLeft + pairRight, 375, 1) << "the pair is centred";
  EXPECT_EQ(header.songCountTitleLabel()->x(), header.songCountLabel()->geometry().right() + 1 + 8);
}

// A null tune blanks the name, hides the difficulty and shows count 0. After a tune with a singer
// and difficulty 5, a tune with difficulty 0 and no singer clears the singer label and hides the
// difficulty label and every star.
TEST(PageHeadersTest, TuneHeaderShownAgainKeepsNothingOfTheTuneBefore) {
  QVTuneHeaderView header;
  header.resize(375, 250);
  header.show();
  header.setUpWithTune(nullptr);
  EXPECT_EQ(header.nameLabel()->text(), "");
  EXPECT_FALSE(header.difficultyLabel()->isVisible());
  EXPECT_EQ(header.songCountLabel()->text(), "0");

  header.setUpWithTune(tune(5, "林夏"));
  header.setUpWithTune(tune(0, std::nullopt));
  EXPECT_EQ(header.originalSingerLabel()->text(), "") << "no original singer of the tune shown before";
  EXPECT_FALSE(header.difficultyLabel()->isVisible());
  for (platform::ui::ImageView* star : header.starViews()) EXPECT_FALSE(star->isVisible());
}

// The portrait is round, with a corner radius of half its 75-point side. The intro runs from the
// name's x to 16 from the right edge, 375 − 123 − 16 = 236 wide, and a fourfold text is cut to
// more than one line and at most two.
TEST(PageHeadersTest, SingerHeaderHasARoundPortraitAndAtMostTwoLinesOfDescription) {
  QVSingerHeaderView header;
  header.resize(375, 250);
  auto singer = QVModelFromJSON<QVSingerModel>({{"_id", "g1"}, {"name", "星野"}, {"songCount", 16}});
  singer->intro = QString("温柔明亮的少年音，擅长抒情慢歌。").repeated(4);
  header.setUpWithSinger(singer);
  EXPECT_EQ(header.portraitImageView()->geometry(), QRect(32, 98, 75, 75));
  EXPECT_EQ(header.portraitImageView()->cornerRadius(), 37.5);
  EXPECT_EQ(header.introLabel()->x(), header.nameLabel()->x());
  EXPECT_EQ(header.introLabel()->width(), 375 - 123 - 16);
  const QFontMetricsF metrics(header.introLabel()->font());
  EXPECT_LE(header.introLabel()->height(), std::ceil(metrics.lineSpacing() * 2)) << "three lines show two";
  EXPECT_GT(header.introLabel()->height(), metrics.lineSpacing());
  EXPECT_EQ(header.introLabel()->y(), header.nameLabel()->geometry().bottom() + 1 + 8);
  EXPECT_EQ(header.bottomCoverView()->geometry(), QRect(0, 200, 375, 50));
  EXPECT_EQ(header.songCountTitleLabel()->text(), "演出");
}

class RecordingEventDelegate : public QVEventHeaderViewDelegate {
 public:
  void creatBtnPress() override { ++presses; }
  int presses = 0;
};

// The create button is 311 wide at (32, 344). The description panel is centred, its bottom 24
// above the button, and its label is inset 12 on every side. With an empty intro it still shows as
// a 24×24 panel, the two insets alone; with text its width stays at most 311 + 24.
TEST(PageHeadersTest, EventHeaderButtonStripAndDescriptionPanel) {
  QVEventHeaderView header;
  header.resize(375, 462);
  header.show();
  auto event = QVModelFromJSON<QVEventModel>({{"_id", "e1"}, {"name", "夏日歌会"}, {"songCount", 10}});
  header.setUpWithEvent(event);
  EXPECT_EQ(header.createBtn()->geometry(), QRect(32, 344, 311, 44));
  EXPECT_EQ(header.bottomCoverView()->geometry(), QRect(0, 412, 375, 50));
  EXPECT_EQ(header.songCountTitleLabel()->text(), "投稿");
  EXPECT_EQ(header.introBackgroundView()->geometry(), QRect(175, 296, 24, 24))
      << "an empty description still shows its panel, centred above the button";

  event->intro = "用一首歌记住这个夏天，投稿就有机会上首页推荐！";
  header.setUpWithEvent(event);
  const QRect panel = header.introBackgroundView()->geometry();
  EXPECT_EQ(panel.bottom() + 1, 344 - 24);
  EXPECT_NEAR(panel.left() + panel.right() + 1, 375, 1);
  EXPECT_EQ(header.introLabel()->geometry(), panel.translated(-panel.topLeft()).adjusted(12, 12, -12, -12));
  EXPECT_LE(panel.width(), 311 + 24);

  RecordingEventDelegate delegate;
  header.setDelegate(&delegate);
  tunora::test::click(header.createBtn());
  // One tap reaches the delegate exactly once.
  EXPECT_EQ(delegate.presses, 1);
}

}  // namespace
