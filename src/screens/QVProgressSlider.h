#pragma once

#include <QAbstractSlider>
#include <QColor>
#include <QPixmap>

// The playback position slider: a track as high as the slider itself, the
// played part in one colour and the rest in another, and a thumb image at the
// position. The value is a fraction from 0 to 1; pressing or dragging anywhere
// on the track moves it there (sliderPressed, valueChanged, sliderReleased).
class QVProgressSlider : public QAbstractSlider {
  Q_OBJECT
 public:
  explicit QVProgressSlider(QWidget* parent = nullptr);

  double fraction() const;
  void setFraction(double fraction);

  void setThumbImage(const QPixmap& image);
  void setMinimumTrackTintColor(const QColor& color);
  void setMaximumTrackTintColor(const QColor& color);

  // The track for `bounds`: the bounds themselves with the slider's full height.
  QRect trackRect(const QRect& bounds) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void moveTo(int x);

  QPixmap thumb_;
  QColor minimumTrackColor_;
  QColor maximumTrackColor_;
};
