/*
 * Renders CircleChart into a transparent 40 x 40 image. It then probes points just inside the
 * left, right, top and bottom of the ring to see which arcs got ink for a given share, start
 * rotation and direction.
 */
#include "platform/ui/CircleChart.h"

#include <QImage>

#include <gtest/gtest.h>

#include <numbers>

namespace platform::ui {
namespace {

struct RingCase {
  const char* name;
  double current;
  double rotation;
  bool clockwise;
  bool left, right, top, bottom;  // where ink is expected
};

// Any nonzero alpha counts as ink, since the image starts fully transparent.
bool inked(const QImage& image, int x, int y) { return image.pixelColor(x, y).alpha() > 0; }

TEST(CircleChartTest, StrokeFillsTheShareFromItsStartInItsDirection) {
  const double pi = std::numbers::pi;
  const std::vector<RingCase> cases = {
      {"empty", 0.0, 0, true, false, false, false, false},
      {"half from the top, clockwise", 0.5, 0, true, false, true, false, false},
      {"half from the top, anticlockwise", 0.5, 0, false, true, false, false, false},
      {"half turned round (the pull circle)", 0.5, pi, true, true, false, false, false},
      {"over the total fills all", 3.0, pi, true, true, true, true, true},
  };
  for (const auto& c : cases) {
    CircleChart chart;
    chart.resize(40, 40);
    chart.setTotal(1);
    chart.setLineWidth(4);
    chart.setRotation(c.rotation);
    chart.setClockwise(c.clockwise);
    chart.setCurrent(c.current);
    // A current above the total is clamped, so 3.0 out of 1 fills the whole ring.
    EXPECT_LE(chart.current(), chart.total()) << c.name;
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground leaves the background unpainted, so only the
    // stroke puts alpha into the image.
    chart.render(&image, {}, {}, QWidget::DrawChildren);
    EXPECT_EQ(inked(image, 2, 20), c.left) << c.name;
    EXPECT_EQ(inked(image, 37, 20), c.right) << c.name;
    // Ends of a half ring lie at the top and bottom; look just beside them.
    EXPECT_EQ(inked(image, 20, 2) && inked(image, 14, 3) && inked(image, 26, 3), c.top) << c.name;
    EXPECT_EQ(inked(image, 20, 37) && inked(image, 14, 36) && inked(image, 26, 36), c.bottom) << c.name;
  }
}

}  // namespace
}  // namespace platform::ui
