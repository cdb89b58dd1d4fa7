/*
 * imageRect() places the image's natural size in the bounds by content mode, and paintEvent clips
 * to the rect or a rounded rect. ScaledPixmapCache keeps one copy resampled to the target's device
 * pixels, so repaints at an unchanged size reuse it.
 */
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
  // An image with no area places nothing.
  if (image.isEmpty()) return {};
  switch (mode) {
    case ContentMode::ScaleToFill:
      return bounds;
    case ContentMode::Center: {
      QRectF placed(QPointF(), image);
      // The image keeps its natural size, centred, and any overflow is cut off by the paint clip.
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

void drawInStrips(QPainter& painter, const QPoint& topLeft, const QPixmap& pixmap) {
  // Rows of pixels: a row under a clip of several rectangles is several spans.
  constexpr int kStripRows = 8;
  const qreal ratio = pixmap.devicePixelRatio();
  for (int row = 0; row < pixmap.height(); row += kStripRows) {
    // The last strip takes the rows that remain, so 20 rows go as 8, 8 and 4.
    const QRectF source(0, row, pixmap.width(), std::min(kStripRows, pixmap.height() - row));
    // Source rows are device pixels, so the destination offset is divided by the ratio: row 8 at
    // ratio 2 draws 4 units down.
    painter.drawPixmap(QRectF(QPointF(topLeft) + QPointF(0, row / ratio), source.size() / ratio), pixmap,
                       source);
  }
}

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}

ImageView::ImageView(const QPixmap& image, QWidget* parent) : QWidget(parent), image_(image) {}

void ImageView::setImage(const QPixmap& image) {
  image_ = image;
  update();
}

void ImageView::setContentMode(ContentMode mode) {
  mode_ = mode;
  update();
}

// A 200×200 pixmap with ratio 2 gives a 100×100 view.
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
  painter.drawPixmap(target.topLeft(), drawnImage_.scaled(image_, target.size(), devicePixelRatioF()));
}

const QPixmap& ScaledPixmapCache::scaled(const QPixmap& source, const QSizeF& size, qreal ratio) {
  const QSize pixels = (size * ratio).toSize();
  // A null source or a size with no pixels resets the cache and yields a null pixmap.
  if (source.isNull() || pixels.isEmpty()) {
    sourceKey_ = 0;
    scaled_ = QPixmap();
  } else if (source.cacheKey() != sourceKey_ || scaled_.size() != pixels ||
             scaled_.devicePixelRatio() != ratio) {
    sourceKey_ = source.cacheKey();
    // When the wanted pixels already match the source, the source is reused unscaled.
    scaled_ = pixels == source.size()
                  ? source
                  : source.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled_.setDevicePixelRatio(ratio);
  }
  return scaled_;
}

}  // namespace platform::ui
