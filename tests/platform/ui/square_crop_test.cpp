/*
 * Tests SquareCropFrame, which maps a square frame of a given size in points onto a picture and
 * gives the crop square in picture pixels after panning and zooming. It also tests SquareCropView,
 * which shows a picture under that frame and moves the square with a drag or the wheel. The view
 * passes the cropped square, or nullopt on cancel, to its callback and then goes away.
 */
#include "platform/ui/SquareCropView.h"

#include "UiTestHelpers.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <optional>

namespace platform::ui {
namespace {

TEST(SquareCropFrame, StartsOnTheCentredSquareAndAlwaysStaysInsideThePicture) {
  struct Case {
    const char* what;
    QSize image;
    QPointF pan;
    double zoom;
    QRect crop;
  };
  // A 300-point frame; a 600 x 400 picture starts at three quarters scale.
  const Case cases[] = {
      {"wide, as it starts", {600, 400}, {}, 1, {100, 0, 400, 400}},
      {"tall, as it starts", {400, 600}, {}, 1, {0, 100, 400, 400}},
      {"dragged right past the edge", {600, 400}, {500, 0}, 1, {0, 0, 400, 400}},
      {"dragged left past the edge", {600, 400}, {-500, 0}, 1, {200, 0, 400, 400}},
      {"no room to move across the short side", {600, 400}, {0, 80}, 1, {100, 0, 400, 400}},
      {"zoomed in twice about the centre", {600, 400}, {}, 2, {200, 100, 200, 200}},
      {"zoomed in past the limit", {600, 400}, {}, 10, {250, 150, 100, 100}},
      {"zoomed out below the short side", {600, 400}, {}, 0.2, {100, 0, 400, 400}},
  };
  // A 400-pixel short side fills the 300-point frame, so the square starts centred at x (600 -
  // 400) / 2 = 100. A 500-point pan clamps to x 0 or 200. A vertical pan has no room, since the
  // square is as tall as the picture. Zoom 2 halves the side to 200 around the centre (300, 200).
  // Zoom 10 stops at a side of 100, and zoom 0.2 cannot grow the square past 400.
  for (const Case& c : cases) {
    SquareCropFrame frame(c.image, 300);
    frame.pan(c.pan);
    // The zoom comes after the pan, about the centre of the 300-point frame.
    frame.zoom(c.zoom, QPointF(150, 150));
    EXPECT_EQ(frame.cropRect(), c.crop) << c.what;
  }
}

class SquareCropViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.resize(375, 667);
    host.show();
    // Black with a red left column and a blue right column.
    picture = QImage(120, 80, QImage::Format_RGB32);
    picture.fill(Qt::black);
    for (int y = 0; y < 80; ++y) {
      picture.setPixelColor(0, y, Qt::red);
      picture.setPixelColor(119, y, Qt::blue);
    }
    // The callback records every answer the view gives.
    view = new SquareCropView(
        picture, [this](std::optional<QImage> square) { answers.push_back(square); }, &host);
  }

  QWidget host;
  QImage picture;
  SquareCropView* view = nullptr;
  std::vector<std::optional<QImage>> answers;
};

TEST_F(SquareCropViewTest, TheSquareIsPlacedByDraggingAndChosen) {
  EXPECT_EQ(view->geometry(), host.rect());
  // The frame is as wide as the 375-point host.
  EXPECT_EQ(view->frameRect().width(), 375);
  // In the 120 x 80 picture the 80-pixel square starts centred, at x (120 - 80) / 2 = 20.
  EXPECT_EQ(view->frame().cropRect(), QRect(20, 0, 80, 80)) << "the centred square at first";
  // Dragging right by 200 points shows more of the left side until the square reaches x 0.
  tunora::test::drag(view, {100, 300}, {300, 300});
  EXPECT_EQ(view->frame().cropRect(), QRect(0, 0, 80, 80)) << "dragged right as far as it goes";
  tunora::test::click(view->chooseButton());
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_TRUE(answers[0].has_value());
  EXPECT_EQ(answers[0]->size(), QSize(80, 80));
  // The red column at x 0 of the answer shows that the crop starts at the picture's left edge.
  EXPECT_EQ(answers[0]->pixelColor(0, 40), QColor(Qt::red));
  // The view goes away after answering, but not always inside the click, so the test waits for it.
  EXPECT_TRUE(tunora::test::waitUntil([&] { return host.findChild<SquareCropView*>() == nullptr; }))
      << "gone once it has answered";
}

TEST_F(SquareCropViewTest, TheWheelZoomsAndCancelAnswersNothing) {
  // One upward wheel step zooms in, so the square becomes narrower than the picture's 80-pixel
  // height.
  tunora::test::turnWheel(view, view->frameRect().center(), {0, 120});
  EXPECT_LT(view->frame().cropRect().width(), 80);
  tunora::test::click(view->cancelButton());
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].has_value());
}

}  // namespace
}  // namespace platform::ui
