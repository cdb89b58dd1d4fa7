#pragma once

#include "platform/ui/ImageDiskCache.h"
#include "platform/ui/ImageMemoryCache.h"

#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <unordered_map>

namespace platform::ui {

class Button;
class ImageView;

// Loads remote images into views: the placeholder shows at once, then the
// image from the memory cache (at once), the disk cache or the network
// (fetched on a worker thread, applied later on the main thread). A result is
// applied only while its view still exists and still wants that URL, so a
// reused cell never shows the picture of the row it showed before.
// Pictures are decoded at the size they are shown (see decodePicture), and
// that is what the memory cache keeps: one large upload costs each view what
// it shows. Main thread only, but for its workers.
class ImageLoader : public QObject {
  Q_OBJECT
 public:
  using Apply = std::function<void(const QPixmap&)>;

  // The app's loader: 50 MB in memory, files in ImageDiskCache::defaultFolder().
  static ImageLoader& shared();

  ImageLoader(QString diskFolder, qint64 memoryBytes, QObject* parent = nullptr);
  ~ImageLoader() override;

  // `apply` shows an image on `target`; it gets the placeholder first. An
  // empty or unusable URL leaves the placeholder. `shownPixels` is the
  // size the image is shown at in device pixels, empty when unknown.
  void load(QObject* target, const QString& url, const QPixmap& placeholder, Apply apply,
            QSize shownPixels = {});
  // For the view's size as it is now, or the size it will be shown at.
  void setImage(ImageView* view, const QString& url, const QPixmap& placeholder);
  void setImage(ImageView* view, const QString& url, const QPixmap& placeholder, QSize shownPixels);
  // The background image of the normal and the highlighted state.
  void setBackgroundImage(Button* button, const QString& url, const QPixmap& placeholder);
  // `target` no longer wants what it asked for.
  void cancel(QObject* target);
  QString wantedUrl(QObject* target) const;
  // The size `widget` has now, in device pixels.
  static QSize pixelsOf(const QWidget* widget);
  // What the memory cache keeps the picture of `url` shown at `shownPixels` under.
  static QString cacheKey(const QString& url, QSize shownPixels);

  ImageMemoryCache& memoryCache();
  const ImageDiskCache& diskCache() const;

 signals:
  // A fetch or decode failed; the placeholder stays.
  void failed(const QString& url, const QString& error);

 private:
  struct Caches;
  struct Wanted {
    QString url;
    QString key;  // cacheKey() of the url and size
  };
  void finish(const QString& url, const QString& key, const QImage& image, const QString& error);

  std::shared_ptr<Caches> caches_;
  std::unordered_map<QObject*, Wanted> wanted_;
  // By cache key: askers of one picture at one size share one worker.
  std::unordered_multimap<QString, std::pair<QObject*, Apply>> waiting_;
};

}  // namespace platform::ui
