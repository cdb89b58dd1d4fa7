#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

#include "UiTestHelpers.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

using State = Button::State;

QPixmap sized(int width, int height) {
  QPixmap pixmap(width, height);
  pixmap.fill(Qt::black);
  return pixmap;
}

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
  tunora::test::click(&button);
  EXPECT_EQ(taps, 1);
  button.setEnabled(false);
  EXPECT_EQ(button.state(), State::Disabled);
}

TEST(ButtonTest, ImageAndTitleAreCentredTogether) {
  Button button;
  button.resize(66, 44);
  button.setImage(sized(20, 10));
  EXPECT_EQ(button.imageRect(), QRect(23, 17, 20, 10));
  button.setTitle("完成");
  const int titleWidth = button.fontMetrics().horizontalAdvance("完成");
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
  for (const auto& c : cases) {
    EXPECT_EQ(imageRect({100, 50}, {0, 0, 200, 200}, c.mode), c.placed) << static_cast<int>(c.mode);
  }
  EXPECT_TRUE(imageRect({}, {0, 0, 200, 200}, ContentMode::AspectFit).isNull());
}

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
  EXPECT_NE(colourAt(100, 20), QColor(Qt::red)) << "above the fitted image";

  view.setImage(filled(Qt::green, Qt::green));
  EXPECT_EQ(colourAt(10, 100), QColor(Qt::green));
  view.resize(400, 400);
  EXPECT_EQ(colourAt(390, 200), QColor(Qt::green));
  view.setContentMode(ContentMode::ScaleToFill);
  EXPECT_EQ(colourAt(200, 390), QColor(Qt::green));
}

}  // namespace
}  // namespace platform::ui
