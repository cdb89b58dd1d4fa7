#pragma once

#include <QColor>
#include <QWidget>

namespace platform::ui {

// A ring that fills as a value grows toward its total: the stroke starts at
// the top (or at `rotation` radians further round) and runs clockwise or
// anticlockwise.
class CircleChart : public QWidget {
  Q_OBJECT
 public:
  explicit CircleChart(QWidget* parent = nullptr);

  void setTotal(double total);
  double total() const { return total_; }
  // Clamped to 0 .. total.
  void setCurrent(double current);
  double current() const { return current_; }
  // The filled share, 0 .. 1.
  double fraction() const;

  void setStrokeColor(const QColor& color);
  QColor strokeColor() const { return strokeColor_; }
  void setLineWidth(double width);
  double lineWidth() const { return lineWidth_; }
  void setClockwise(bool clockwise);
  bool isClockwise() const { return clockwise_; }
  // Turns the whole ring (radians, clockwise).
  void setRotation(double radians);
  double rotation() const { return rotation_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double total_ = 1.0;
  double current_ = 0.0;
  QColor strokeColor_ = Qt::white;
  double lineWidth_ = 1.0;
  bool clockwise_ = true;
  double rotation_ = 0.0;
};

}  // namespace platform::ui
