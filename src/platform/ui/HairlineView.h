#pragma once

#include <QColor>
#include <QWidget>

namespace platform::ui {

// A separator line half a point thick, drawn along the top edge of a frame
// wider than high, else along its left edge. On a screen of one pixel per
// point it is a pixel at half strength; on a denser screen one device pixel.
class HairlineView : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kThickness = 0.5;

  explicit HairlineView(const QColor& color, QWidget* parent = nullptr);

  QColor color() const { return color_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
};

}  // namespace platform::ui
