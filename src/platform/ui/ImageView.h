#pragma once

#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace platform::ui {

// How an image fills its view.
enum class ContentMode { ScaleToFill, AspectFit, AspectFill, Center };

// A one-point image of one colour, to stretch as a background.
QPixmap solidColorImage(const QColor& color);

// The rectangle `image` takes inside `bounds` in that mode.
QRectF imageRect(const QSizeF& image, const QRectF& bounds, ContentMode mode);

// The last smooth-scaled copy of a picture, for a view that draws the same
// picture at the same size frame after frame. Scaling smoothly costs
// milliseconds, and a scaled draw is split by Qt's raster engine across its
// GUI thread pool, waking other cores on every frame: drawing the kept copy
// untransformed avoids both.
class ScaledPixmapCache {
 public:
  // `source` at `size` points for a screen of `ratio` pixels per point; made
  // anew only when the picture, the size or the ratio changes.
  const QPixmap& scaled(const QPixmap& source, const QSizeF& size, qreal ratio);

 private:
  qint64 sourceKey_ = 0;
  QPixmap scaled_;
};

// Draws `pixmap` untransformed at `topLeft` in strips of a few rows. Qt's
// raster engine splits a blend of more than about a hundred spans (rows
// under a clip) across its GUI thread pool and waits for it; waking other
// cores for that costs more than the blend itself, so strips small enough
// to be blended on the painting thread keep a frame on one core.
void drawInStrips(QPainter& painter, const QPoint& topLeft, const QPixmap& pixmap);

// A view that shows one image.
class ImageView : public QWidget {
  Q_OBJECT
 public:
  explicit ImageView(QWidget* parent = nullptr);
  explicit ImageView(const QPixmap& image, QWidget* parent = nullptr);

  void setImage(const QPixmap& image);
  const QPixmap& image() const { return image_; }
  void setContentMode(ContentMode mode);
  ContentMode contentMode() const { return mode_; }
  // Rounds the corners the image is clipped to (0: square corners).
  void setCornerRadius(double radius) {
    cornerRadius_ = radius;
    update();
  }
  double cornerRadius() const { return cornerRadius_; }
  // Resizes the view to its image's size.
  void sizeToFit();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap image_;
  ScaledPixmapCache drawnImage_;
  ContentMode mode_ = ContentMode::ScaleToFill;
  double cornerRadius_ = 0;
};

}  // namespace platform::ui
