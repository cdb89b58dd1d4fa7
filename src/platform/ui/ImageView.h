#pragma once

#include <QPixmap>
#include <QWidget>

namespace platform::ui {

// How an image fills its view.
enum class ContentMode { ScaleToFill, AspectFit, AspectFill, Center };

// A one-point image of one colour, to stretch as a background.
QPixmap solidColorImage(const QColor& color);

// The rectangle `image` takes inside `bounds` in that mode.
QRectF imageRect(const QSizeF& image, const QRectF& bounds, ContentMode mode);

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
  // The image scaled to `size`, made anew only when the image or that size
  // changes.
  const QPixmap& imageDrawnAt(const QSizeF& size);

  QPixmap image_;
  // Scaling an image smoothly costs milliseconds, far too much to redo on
  // every frame while views move over it: the last scaled copy is kept.
  QPixmap drawnImage_;
  ContentMode mode_ = ContentMode::ScaleToFill;
  double cornerRadius_ = 0;
};

}  // namespace platform::ui
