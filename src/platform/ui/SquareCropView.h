#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace platform::ui {

// Where a picture lies under a square frame while the user moves and zooms
// it: the picture always covers the whole frame. Lengths are in view points;
// `origin` is the picture's top-left corner relative to the frame's.
class SquareCropFrame {
 public:
  static constexpr double kMaxZoom = 4.0;  // times the smallest scale

  // Starts with the picture's short side filling the frame, centred.
  SquareCropFrame(QSize imageSize, double frameSide);

  double scale() const { return scale_; }
  QPointF origin() const { return origin_; }
  double frameSide() const { return frameSide_; }

  void pan(QPointF delta);
  // Zooms by `factor` keeping the picture's point under `anchor` (frame
  // coordinates) where it is, between the smallest scale and kMaxZoom times it.
  void zoom(double factor, QPointF anchor);
  // The picture's pixels under the frame: a square inside the picture.
  QRect cropRect() const;

 private:
  void keepFrameCovered();

  QSizeF imageSize_;
  double frameSide_;
  double minScale_;
  double scale_;
  QPointF origin_;
};

// The square crop step of picking a picture: the picture under a square
// frame over a dark screen, dragged to place it and zoomed with the wheel;
// "选取" hands over the square, "取消" nothing. It covers its parent and
// deletes itself once it has answered.
class SquareCropView : public QWidget {
  Q_OBJECT
 public:
  using Completion = std::function<void(std::optional<QImage>)>;

  SquareCropView(QImage picture, Completion completion, QWidget* parent);

  const SquareCropFrame& frame() const { return frame_; }
  QRect frameRect() const;
  QPushButton* chooseButton() const { return chooseButton_; }
  QPushButton* cancelButton() const { return cancelButton_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void finish(std::optional<QImage> result);
  void layOutButtons();

  QImage picture_;
  Completion completion_;
  SquareCropFrame frame_;
  QPushButton* chooseButton_;
  QPushButton* cancelButton_;
  QPointF lastDrag_;
};

}  // namespace platform::ui
