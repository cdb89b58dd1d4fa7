/*
 * Crops a picture to a square chosen by the user. SquareCropFrame holds the picture's scale and
 * offset under a square frame, pulls the picture back to cover the frame after each pan or zoom,
 * and turns that placement into a pixel rectangle. SquareCropView takes the frame side from its
 * own size and builds a new SquareCropFrame on every resize, which resets pan and zoom. It turns
 * drags and wheel notches into pans and zooms and paints the picture with a dimmed surround.
 * Choose, cancel, Escape or Return call the completion once, after which the view deletes itself.
 */
#include "platform/ui/SquareCropView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

constexpr int kBarHeight = 60;
constexpr int kButtonWidth = 80;
constexpr int kButtonMargin = 12;
// Each 120-unit wheel notch multiplies the scale by this.
constexpr double kZoomPerNotch = 1.25;

}  // namespace

// The smallest scale makes the short side equal the frame side. A 400x300 picture in a 150 frame
// gets scale 0.5, shows at 200x150 and is centred at origin (-25, 0). An empty picture gets scale
// 1.
SquareCropFrame::SquareCropFrame(QSize imageSize, double frameSide)
    : imageSize_(imageSize),
      frameSide_(frameSide),
      minScale_(imageSize.isEmpty() ? 1.0 : frameSide / std::min(imageSize.width(), imageSize.height())),
      scale_(minScale_),
      origin_((frameSide - imageSize_.width() * scale_) / 2, (frameSide - imageSize_.height() * scale_) / 2) {
}

void SquareCropFrame::pan(QPointF delta) {
  origin_ += delta;
  keepFrameCovered();
}

void SquareCropFrame::zoom(double factor, QPointF anchor) {
  const double scale = std::clamp(scale_ * factor, minScale_, minScale_ * kMaxZoom);
  // The distance from the anchor to the origin grows by the ratio of the clamped new scale to the
  // old one, so the picture point under the anchor stays put.
  origin_ = anchor - (anchor - origin_) * (scale / scale_);
  scale_ = scale;
  keepFrameCovered();
}

void SquareCropFrame::keepFrameCovered() {
  const double width = imageSize_.width() * scale_;
  const double height = imageSize_.height() * scale_;
  // The origin must lie between frameSide minus the scaled size and 0 so that the picture's edges
  // stay at or outside the frame. At the smallest scale, the scaled short side exactly equals the
  // frame side.
  origin_.setX(std::clamp(origin_.x(), frameSide_ - width, 0.0));
  origin_.setY(std::clamp(origin_.y(), frameSide_ - height, 0.0));
}

QRect SquareCropFrame::cropRect() const {
  const int shortSide = static_cast<int>(std::min(imageSize_.width(), imageSize_.height()));
  // The crop side is the frame side in picture pixels, kept between 1 and the short side. Frame
  // 150 at scale 0.5 gives 300. With origin x -25, x becomes 25 / 0.5 = 50, clamped to 0 through
  // 400 - 300.
  const int side = std::clamp(static_cast<int>(std::lround(frameSide_ / scale_)), 1, std::max(1, shortSide));
  const int x = std::clamp(static_cast<int>(std::lround(-origin_.x() / scale_)), 0,
                           std::max(0, static_cast<int>(imageSize_.width()) - side));
  const int y = std::clamp(static_cast<int>(std::lround(-origin_.y() / scale_)), 0,
                           std::max(0, static_cast<int>(imageSize_.height()) - side));
  return {x, y, side, side};
}

SquareCropView::SquareCropView(QImage picture, Completion completion, QWidget* parent)
    : QWidget(parent),
      picture_(std::move(picture)),
      completion_(std::move(completion)),
      frame_(picture_.size(), 1),
      chooseButton_(new QPushButton(QStringLiteral("选取"), this)),
      cancelButton_(new QPushButton(QStringLiteral("取消"), this)) {
  setObjectName(QStringLiteral("squareCropView"));
  setFocusPolicy(Qt::StrongFocus);
  for (QPushButton* button : {chooseButton_, cancelButton_}) {
    button->setFlat(true);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: transparent; border: none; }"));
  }
  connect(chooseButton_, &QPushButton::clicked, this, [this] { finish(picture_.copy(frame_.cropRect())); });
  connect(cancelButton_, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
  // The view covers its parent, so parent must not be null. The frame built with side 1 above is
  // replaced by resizeEvent once the real size arrives.
  setGeometry(parent->rect());
  show();
  raise();
  setFocus();
}

QRect SquareCropView::frameRect() const {
  // The largest square that fits above the bottom bar, at least 1 point, centred in that area.
  const int side = std::max(1, std::min(width(), height() - kBarHeight));
  return {(width() - side) / 2, (height() - kBarHeight - side) / 2, side, side};
}

void SquareCropView::resizeEvent(QResizeEvent* /*event*/) {
  // Building a new frame puts the picture back to the centred short-side fit, dropping any pan or
  // zoom.
  frame_ = SquareCropFrame(picture_.size(), frameRect().width());
  layOutButtons();
}

void SquareCropView::layOutButtons() {
  const int top = height() - kBarHeight;
  cancelButton_->setGeometry(kButtonMargin, top, kButtonWidth, kBarHeight);
  chooseButton_->setGeometry(width() - kButtonMargin - kButtonWidth, top, kButtonWidth, kBarHeight);
}

void SquareCropView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  const QRect square = frameRect();
  // The frame's origin is relative to the square, so the square's top-left is added to it.
  const QRectF placed(QPointF(square.topLeft()) + frame_.origin(), QSizeF(picture_.size()) * frame_.scale());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(placed, picture_);
  // Dim what falls outside the square and outline the square.
  QPainterPath outside;
  // QPainterPath's default odd-even fill makes the inner square a hole, so only the area around it
  // is dimmed.
  outside.addRect(rect());
  outside.addRect(square);
  painter.fillPath(outside, QColor(0, 0, 0, 160));
  painter.setPen(QPen(Qt::white, 1));
  // Shrinking the rectangle by one keeps the 1-pixel outline inside the square.
  painter.drawRect(square.adjusted(0, 0, -1, -1));
}

// Records where the drag starts so the first move pans by the distance from it.
void SquareCropView::mousePressEvent(QMouseEvent* event) { lastDrag_ = event->position(); }

void SquareCropView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  frame_.pan(event->position() - lastDrag_);
  lastDrag_ = event->position();
  update();
}

void SquareCropView::wheelEvent(QWheelEvent* event) {
  // Wheel deltas come in 120 units per notch. One notch zooms by 1.25, and a 60-unit step zooms by
  // 1.25^0.5, about 1.118. The cursor is converted to frame coordinates to serve as the anchor.
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0) return;
  frame_.zoom(std::pow(kZoomPerNotch, notches), event->position() - QPointF(frameRect().topLeft()));
  update();
}

void SquareCropView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    finish(std::nullopt);
  } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    finish(picture_.copy(frame_.cropRect()));
  } else {
    QWidget::keyPressEvent(event);
  }
}

void SquareCropView::finish(std::optional<QImage> result) {
  // Emptying completion_ first means a later finish, such as Escape after a click, calls nothing.
  // deleteLater waits for the event loop, so the call below still runs on a live object.
  auto completion = std::exchange(completion_, {});
  hide();
  deleteLater();
  if (completion) completion(std::move(result));
}

}  // namespace platform::ui
