#pragma once

#include "platform/ui/ImageDiskCache.h"
#include "platform/ui/ImageMemoryCache.h"

#include <QObject>
#include <QPixmap>
#include <QString>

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
// Main thread only, but for its workers.
class ImageLoader : public QObject {
  Q_OBJECT
 public:
  using Apply = std::function<void(const QPixmap&)>;

  // The app's loader: 50 MB in memory, files in ImageDiskCache::defaultFolder().
  static ImageLoader& shared();

  ImageLoader(QString diskFolder, qint64 memoryBytes, QObject* parent = nullptr);
  ~ImageLoader() override;

  // `apply` shows an image on `target`; it gets the placeholder first. An
  // empty or unusable URL leaves the placeholder.
  void load(QObject* target, const QString& url, const QPixmap& placeholder, Apply apply);
  void setImage(ImageView* view, const QString& url, const QPixmap& placeholder);
  // The background image of the normal and the highlighted state.
  void setBackgroundImage(Button* button, const QString& url, const QPixmap& placeholder);
  // `target` no longer wants what it asked for.
  void cancel(QObject* target);
  QString wantedUrl(QObject* target) const;

  ImageMemoryCache& memoryCache();
  const ImageDiskCache& diskCache() const;

 signals:
  // A fetch or decode failed; the placeholder stays.
  void failed(const QString& url, const QString& error);

 private:
  struct Caches;
  void finish(const QString& url, const QImage& image, const QString& error);

  std::shared_ptr<Caches> caches_;
  std::unordered_map<QObject*, QString> wanted_;
  std::unordered_multimap<QString, std::pair<QObject*, Apply>> waiting_;
};

}  // namespace platform::ui
