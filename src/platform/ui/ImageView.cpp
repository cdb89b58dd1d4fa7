#include "platform/ui/ImageView.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace platform::ui {

QPixmap solidColorImage(const QColor& color) {
  QPixmap pixmap(1, 1);
  pixmap.fill(color);
  return pixmap;
}

QRectF imageRect(const QSizeF& image, const QRectF& bounds, ContentMode mode) {
  if (image.isEmpty()) return {};
  switch (mode) {
    case ContentMode::ScaleToFill:
      return bounds;
    case ContentMode::Center: {
      QRectF placed(QPointF(), image);
      placed.moveCenter(bounds.center());
      return placed;
    }
    case ContentMode::AspectFit:
    case ContentMode::AspectFill: {
      const double widthScale = bounds.width() / image.width();
      const double heightScale = bounds.height() / image.height();
      const double scale = mode == ContentMode::AspectFit ? std::min(widthScale, heightScale)
                                                          : std::max(widthScale, heightScale);
      QRectF placed(QPointF(), image * scale);
      placed.moveCenter(bounds.center());
      return placed;
    }
  }
  return bounds;
}

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}

ImageView::ImageView(const QPixmap& image, QWidget* parent) : QWidget(parent), image_(image) {}

void ImageView::setImage(const QPixmap& image) {
  image_ = image;
  drawnImage_ = QPixmap();
  update();
}

void ImageView::setContentMode(ContentMode mode) {
  mode_ = mode;
  update();
}

void ImageView::sizeToFit() { resize(image_.deviceIndependentSize().toSize()); }

void ImageView::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (cornerRadius_ > 0) {
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    painter.setClipPath(rounded);
  } else {
    painter.setClipRect(rect());
  }
  const QRectF target = imageRect(image_.deviceIndependentSize(), rect(), mode_);
  painter.drawPixmap(target.topLeft(), imageDrawnAt(target.size()));
}

const QPixmap& ImageView::imageDrawnAt(const QSizeF& size) {
  const qreal ratio = devicePixelRatioF();
  const QSize pixels = (size * ratio).toSize();
  if (pixels.isEmpty()) {
    drawnImage_ = QPixmap();
  } else if (drawnImage_.size() != pixels || drawnImage_.devicePixelRatio() != ratio) {
    drawnImage_ = pixels == image_.size()
                      ? image_
                      : image_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    drawnImage_.setDevicePixelRatio(ratio);
  }
  return drawnImage_;
}

}  // namespace platform::ui
