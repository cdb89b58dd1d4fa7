/*
 * Tests the Button and ImageView widgets and the helpers they share. It covers per-state titles,
 * colours and backgrounds that fall back to the normal state, the placement of an image beside a
 * title, and the rectangle imageRect gives for each ContentMode. It also checks that drawInStrips
 * draws a pixmap exactly as one drawPixmap would. Several tests read pixels from grab() right
 * after a change, so any cached scaled copy must follow each new image, size, state or mode.
 */
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

#include "UiTestHelpers.h"

#include <QPainter>

#include <functional>

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

using State = Button::State;

QPixmap sized(int width, int height) {
  QPixmap pixmap(width, height);
  pixmap.fill(Qt::black);
  return pixmap;
}

// Only Normal and Selected get values: Highlighted and Disabled fall back to Normal, and
// SelectedHighlighted falls back to Selected.
TEST(ButtonTest, StatesWithoutTheirOwnValueShowTheNormalOne) {
  Button button;
  button.setTitle("关注");
  button.setTitle("已关注", State::Selected);
  button.setTitleColor(Qt::gray);
  button.setTitleColor(QColor(0, 213, 250), State::Selected);
  struct Case {
    State state;
    QString title;
    QColor colour;
  };
  const std::vector<Case> cases = {
      {State::Normal, "关注", Qt::gray},
      {State::Highlighted, "关注", Qt::gray},
      {State::Selected, "已关注", QColor(0, 213, 250)},
      {State::SelectedHighlighted, "已关注", QColor(0, 213, 250)},
      {State::Disabled, "关注", Qt::gray},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(button.title(c.state), c.title) << static_cast<int>(c.state);
    EXPECT_EQ(button.titleColor(c.state), c.colour) << static_cast<int>(c.state);
  }
}

TEST(ButtonTest, ShownTextFollowsTheStateAndATapFiresOnce) {
  Button button;
  button.resize(80, 44);
  button.setTitle("热门");
  button.setTitle("选中", State::Selected);
  int taps = 0;
  QObject::connect(&button, &Button::clicked, [&] { ++taps; });
  button.show();
  EXPECT_EQ(tunora::test::shownText(&button), "热门");
  button.setSelected(true);
  EXPECT_EQ(button.state(), State::Selected);
  EXPECT_EQ(tunora::test::shownText(&button), "选中");
  // One press and release must raise clicked exactly once.
  tunora::test::click(&button);
  EXPECT_EQ(taps, 1);
  button.setEnabled(false);
  // Disabled wins over the selected flag set earlier.
  EXPECT_EQ(button.state(), State::Disabled);
}

TEST(ButtonTest, ImageAndTitleAreCentredTogether) {
  Button button;
  button.resize(66, 44);
  button.setImage(sized(20, 10));
  // Alone, a 20 x 10 image is centred in 66 x 44: left (66 - 20) / 2 = 23, top (44 - 10) / 2 = 17.
  EXPECT_EQ(button.imageRect(), QRect(23, 17, 20, 10));
  button.setTitle("完成");
  const int titleWidth = button.fontMetrics().horizontalAdvance("完成");
  // With a title, image and title are centred as one block, so the image starts half the leftover
  // width in.
  EXPECT_EQ(button.imageRect().left(), (66 - 20 - titleWidth) / 2);
}

struct ModeCase {
  ContentMode mode;
  QRectF placed;
};

TEST(ImageViewTest, ContentModesPlaceTheImage) {
  // A 100 x 50 image in a 200 x 200 view.
  const std::vector<ModeCase> cases = {
      {ContentMode::ScaleToFill, {0, 0, 200, 200}},
      {ContentMode::AspectFit, {0, 50, 200, 100}},
      {ContentMode::AspectFill, {-100, 0, 400, 200}},
      {ContentMode::Center, {50, 75, 100, 50}},
  };
  // AspectFit scales by min(200/100, 200/50) = 2 to 200 x 100 and centres it at y 50. AspectFill
  // scales by the larger factor, 4, to 400 x 200 and centres it at x -100. Center keeps 100 x 50
  // at (50, 75).
  for (const auto& c : cases) {
    EXPECT_EQ(imageRect({100, 50}, {0, 0, 200, 200}, c.mode), c.placed) << static_cast<int>(c.mode);
  }
  // An empty image size yields a null rectangle, so nothing is placed.
  EXPECT_TRUE(imageRect({}, {0, 0, 200, 200}, ContentMode::AspectFit).isNull());
}

// The left half is one colour and the right half another, so a sample shows which side of the
// image landed where.
QPixmap filled(const QColor& left, const QColor& right) {
  QPixmap pixmap(100, 50);
  pixmap.fill(left);
  QPainter painter(&pixmap);
  painter.fillRect(50, 0, 50, 50, right);
  return pixmap;
}

// The view keeps its scaled image between paints: a new image, size or mode
// still shows at once.
TEST(ImageViewTest, DrawsANewImageSizeOrModeAtOnce) {
  ImageView view(filled(Qt::red, Qt::blue));
  view.setContentMode(ContentMode::AspectFit);
  view.resize(200, 200);
  const auto colourAt = [&view](int x, int y) { return view.grab().toImage().pixelColor(x, y); };
  EXPECT_EQ(colourAt(10, 100), QColor(Qt::red));
  EXPECT_EQ(colourAt(190, 100), QColor(Qt::blue));
  // AspectFit puts the 2:1 image in the band y 50 to 150 of the 200-high view, so y 20 is outside
  // it.
  EXPECT_NE(colourAt(100, 20), QColor(Qt::red)) << "above the fitted image";

  view.setImage(filled(Qt::green, Qt::green));
  EXPECT_EQ(colourAt(10, 100), QColor(Qt::green));
  view.resize(400, 400);
  EXPECT_EQ(colourAt(390, 200), QColor(Qt::green));
  view.setContentMode(ContentMode::ScaleToFill);
  // ScaleToFill stretches the image over the whole 400 x 400, so a point near the bottom edge,
  // below where AspectFit stops, is now green.
  EXPECT_EQ(colourAt(200, 390), QColor(Qt::green));
}

// The background is drawn from a copy scaled once: it still fills the whole
// button, down to its last row, and follows a new state or size at once.
TEST(ButtonTest, BackgroundFillsTheButtonAndFollowsStateAndSize) {
  Button button;
  button.setBackgroundImage(solidColorImage(Qt::red), State::Normal);
  button.setBackgroundImage(solidColorImage(Qt::blue), State::Selected);
  button.resize(30, 45);
  const auto colourAt = [&button](int x, int y) { return button.grab().toImage().pixelColor(x, y); };
  EXPECT_EQ(colourAt(0, 0), QColor(Qt::red));
  // (29, 44) is the last pixel of a 30 x 45 button, so the scaled background must reach the final
  // row and column.
  EXPECT_EQ(colourAt(29, 44), QColor(Qt::red));
  button.setSelected(true);
  EXPECT_EQ(colourAt(29, 44), QColor(Qt::blue));
  button.resize(61, 91);
  // (60, 90) is the last pixel after the resize to 61 x 91.
  EXPECT_EQ(colourAt(60, 90), QColor(Qt::blue));
}

// Every row lands where one draw of the whole picture puts it, whatever the
// height (a last strip shorter than the others) and the pixel ratio.
TEST(DrawInStripsTest, DrawsWhatOneDrawWould) {
  struct Case {
    int rows;
    qreal ratio;
  };
  // Heights run from a single row to counts that leave a short last strip, at pixel ratios 1 and
  // 2.
  for (const Case& c : {Case{1, 1}, Case{8, 1}, Case{9, 1}, Case{45, 1}, Case{46, 2}, Case{91, 2}}) {
    QImage picture(7, c.rows, QImage::Format_ARGB32_Premultiplied);
    for (int row = 0; row < c.rows; ++row) {
      for (int column = 0; column < 7; ++column)
        picture.setPixelColor(column, row, QColor(row * 2, column * 30, 90, 200));
    }
    QPixmap pixmap = QPixmap::fromImage(picture);
    pixmap.setDevicePixelRatio(c.ratio);
    const auto drawn = [&](const std::function<void(QPainter&)>& draw) {
      // The target is sized in points times the ratio, with 10 spare rows so any drawing past the
      // picture's end would show.
      QImage target(20 * c.ratio, (c.rows + 10) * c.ratio, QImage::Format_ARGB32_Premultiplied);
      target.setDevicePixelRatio(c.ratio);
      target.fill(Qt::white);
      QPainter painter(&target);
      draw(painter);
      return target;
    };
    const QPoint at(3, 2);
    // Comparing whole images catches any row that is drawn twice, skipped or shifted.
    EXPECT_EQ(drawn([&](QPainter& painter) { drawInStrips(painter, at, pixmap); }),
              drawn([&](QPainter& painter) { painter.drawPixmap(at, pixmap); }))
        << c.rows << " rows at ratio " << c.ratio;
  }
}

}  // namespace
}  // namespace platform::ui
