/*
 * Shows a blurred picture for a file's image address. setImageWithFile shows a cached blurred copy
 * at once; otherwise ImageLoader loads the picture with a placeholder. The placeholder is shown as
 * it is. A real picture is blurred on a worker queue, cached, and shown on the main queue only if
 * wantedUrl_ still names it.
 */
#include "listening/QVBlurredImageView.h"

#include "model/QVFileModel.h"
#include "platform/Dispatch.h"
#include "platform/ui/ImageLoader.h"
#include "screens/QVImages.h"
#include "services/QVQiniuImageUrlHelper.h"

#include <QCache>
#include <QPointer>

namespace {

// Blurred copies by address, for the headers that show the same picture again.
QCache<QString, QImage>& blurredCache() {
  // Each entry costs 1, so at most eight blurred images are held.
  static QCache<QString, QImage> cache(8);
  return cache;
}

constexpr int kShrink = 12;

}  // namespace

QVBlurredImageView::QVBlurredImageView(QWidget* parent) : ImageView(parent) {
  setContentMode(platform::ui::ContentMode::AspectFill);
}

QImage QVBlurredImageView::blurred(const QImage& image) {
  if (image.isNull()) return {};
  // Shrinking and growing again with smooth filtering spreads each pixel
  // over its neighbours: a cheap, even blur.
  const QSize small(std::max(1, image.width() / kShrink), std::max(1, image.height() / kShrink));
  QImage tiny = image.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  tiny = tiny.scaled(std::max(1, small.width() / 2), std::max(1, small.height() / 2), Qt::IgnoreAspectRatio,
                     Qt::SmoothTransformation)
             .scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return tiny.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void QVBlurredImageView::setImageWithFile(const std::shared_ptr<QVFileModel>& file) {
  const QString url = QVQiniuImageUrlHelper::urlOfImage(file, size());
  const QPixmap placeholder = QVImages::named(QStringLiteral("global_placeholder"));
  // Set before either path returns, so a blur still running for an earlier address is not shown.
  wantedUrl_ = url;
  if (const QImage* done = blurredCache().object(url)) {
    // Cancels a pending load for this view, so it can't overwrite the cached copy.
    platform::ui::ImageLoader::shared().cancel(this);
    setImage(QPixmap::fromImage(*done));
    return;
  }
  platform::ui::ImageLoader::shared().load(
      this, url, placeholder,
      [this, url, placeholder](const QPixmap& picture) {
        // Copies of a QPixmap share its cache key, which is how the placeholder handed back by the
        // loader is told apart and left unblurred.
        if (picture.cacheKey() == placeholder.cacheKey()) {
          setImage(picture);
        } else {
          showBlurred(url, picture);
        }
      },
      platform::ui::ImageLoader::pixelsOf(this));
}

void QVBlurredImageView::showBlurred(const QString& url, const QPixmap& picture) {
  // The picture becomes a QImage here on the main thread, since QPixmap is meant for the GUI
  // thread; the QPointer turns null if the view is destroyed meanwhile.
  platform::dispatchGlobal([view = QPointer<QVBlurredImageView>(this), url, image = picture.toImage()] {
    const QImage soft = blurred(image);
    platform::dispatchMain([view, url, soft] {
      // The cache is touched only on the main queue, and QCache takes ownership of the new image.
      blurredCache().insert(url, new QImage(soft));
      if (view && view->wantedUrl_ == url) view->setImage(QPixmap::fromImage(soft));
    });
  });
}
