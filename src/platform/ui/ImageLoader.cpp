/*
 * load() records what each target wants and shows the placeholder. It then applies a memory-cached
 * picture at once, or queues the asker under its cache key with one worker per key. The worker
 * tries the disk, then the network, and fills both caches. finish() then runs on the main thread
 * and applies the result only to askers still wanting that key.
 */
#include "platform/ui/ImageLoader.h"

#include "platform/Dispatch.h"
#include "platform/HttpClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PictureDecoding.h"

#include <QImage>
#include <QPointer>
#include <QSizeF>
#include <QUrl>
#include <QWidget>

#include <vector>

namespace platform::ui {

namespace {
// 50 × 1024 × 1024 = 52,428,800 bytes of decoded images.
constexpr qint64 kSharedMemoryBytes = 50LL * 1024 * 1024;
constexpr std::chrono::seconds kFetchTimeout{30};
// Larger than any cover or portrait the app shows; more is no picture of ours.
constexpr qint64 kMaxImageBytes = 20LL * 1024 * 1024;

struct Fetched {
  QImage image;
  QByteArray data;  // as it came, for the disk cache
  QString error;
};

Fetched fetch(const QString& url, QSize shownPixels) {
  HttpOptions options;
  options.totalTimeout = kFetchTimeout;
  options.followRedirects = true;
  options.maxBodyBytes = kMaxImageBytes;
  const HttpResponse response = HttpClient::shared().get(url, options);
  // No answer gives the client's error message, and a failing status gives, say, "HTTP status
  // 404".
  if (!response.answered()) return {{}, {}, response.error->message};
  if (!response.succeeded()) return {{}, {}, QString("HTTP status %1").arg(response.statusCode)};
  DecodedPicture decoded = decodePicture(response.body, shownPixels);
  if (decoded.image.isNull()) return {{}, {}, decoded.error};
  // The raw body goes to the disk, so the disk holds the original bytes rather than a decode at
  // one size.
  return {std::move(decoded.image), response.body, {}};
}
}  // namespace

struct ImageLoader::Caches {
  // Shared with each worker, so both caches outlive the loader while a worker runs.
  Caches(QString folder, qint64 bytes) : memory(bytes), disk(std::move(folder)) {}
  ImageMemoryCache memory;
  ImageDiskCache disk;
};

ImageLoader& ImageLoader::shared() {
  // Created once and never deleted, so the reference stays valid until exit.
  static auto* loader = new ImageLoader(ImageDiskCache::defaultFolder(), kSharedMemoryBytes);
  return *loader;
}

ImageLoader::ImageLoader(QString diskFolder, qint64 memoryBytes, QObject* parent)
    : QObject(parent), caches_(std::make_shared<Caches>(std::move(diskFolder), memoryBytes)) {}

ImageLoader::~ImageLoader() = default;

ImageMemoryCache& ImageLoader::memoryCache() { return caches_->memory; }

const ImageDiskCache& ImageLoader::diskCache() const { return caches_->disk; }

QString ImageLoader::wantedUrl(QObject* target) const {
  const auto found = wanted_.find(target);
  return found == wanted_.end() ? QString() : found->second.url;
}

QSize ImageLoader::pixelsOf(const QWidget* widget) {
  return (QSizeF(widget->size()) * widget->devicePixelRatioF()).toSize();
}

QString ImageLoader::cacheKey(const QString& url, QSize shownPixels) {
  // An empty size, the default QSize included, keys by the URL alone. Otherwise 120×80 gives
  // "<url> @120x80".
  if (shownPixels.isEmpty()) return url;
  return QStringLiteral("%1 @%2x%3").arg(url).arg(shownPixels.width()).arg(shownPixels.height());
}

void ImageLoader::cancel(QObject* target) { wanted_.erase(target); }

void ImageLoader::load(QObject* target, const QString& url, const QPixmap& placeholder, Apply apply,
                       QSize shownPixels) {
  if (target == nullptr || !apply) return;
  // Only an untracked target gets a destroyed connection. On destruction its wanted_ entry and its
  // queued askers are removed.
  if (!wanted_.count(target)) {
    connect(target, &QObject::destroyed, this, [this, target] {
      wanted_.erase(target);
      for (auto it = waiting_.begin(); it != waiting_.end();) {
        it = it->second.first == target ? waiting_.erase(it) : std::next(it);
      }
    });
  }
  const QString key = cacheKey(url, shownPixels);
  wanted_[target] = {url, key};
  apply(placeholder);
  const QUrl parsed(url);
  // The placeholder is already shown, so a bad URL only stops tracking the target.
  if (url.isEmpty() || !parsed.isValid() || parsed.scheme().isEmpty()) {
    wanted_.erase(target);
    return;
  }
  if (const auto cached = caches_->memory.find(key)) {
    apply(QPixmap::fromImage(*cached));
    return;
  }
  // One worker per picture and size; later askers wait for its answer.
  const bool running = waiting_.count(key) > 0;
  waiting_.emplace(key, std::make_pair(target, std::move(apply)));
  if (running) return;
  dispatchGlobal([caches = caches_, url, key, shownPixels, loader = QPointer<ImageLoader>(this)] {
    Fetched result;
    // The disk copy is decoded at this key's size. When it is absent or fails to decode, the
    // network is tried.
    if (const auto stored = caches->disk.read(url)) result.image = decodePicture(*stored, shownPixels).image;
    if (result.image.isNull()) {
      result = fetch(url, shownPixels);
      if (!result.image.isNull()) caches->disk.write(url, result.data);
    }
    if (!result.image.isNull()) caches->memory.insert(key, result.image);
    // The loader is looked at on the main thread only.
    onMainThreadWhileAlive(loader, [url, key, image = result.image, error = result.error](
                                       ImageLoader& owner) { owner.finish(url, key, image, error); });
  });
}

void ImageLoader::finish(const QString& url, const QString& key, const QImage& image, const QString& error) {
  // Askers are copied out and erased before any apply runs, so an apply that calls load() again
  // cannot change the range being walked.
  const auto [first, last] = waiting_.equal_range(key);
  std::vector<std::pair<QObject*, Apply>> askers;
  for (auto it = first; it != last; ++it) askers.push_back(it->second);
  waiting_.erase(first, last);
  if (image.isNull()) {
    // On failure each queued asker keeps its placeholder, and failed is emitted once per worker.
    emit failed(url, error);
    return;
  }
  const QPixmap pixmap = QPixmap::fromImage(image);
  for (const auto& [target, apply] : askers) {
    const auto wanted = wanted_.find(target);
    // A target that has since cancelled, asked for another URL or size, or been destroyed has no
    // matching entry and is skipped.
    if (wanted != wanted_.end() && wanted->second.key == key) apply(pixmap);
  }
}

void ImageLoader::setImage(ImageView* view, const QString& url, const QPixmap& placeholder) {
  setImage(view, url, placeholder, pixelsOf(view));
}

void ImageLoader::setImage(ImageView* view, const QString& url, const QPixmap& placeholder,
                           QSize shownPixels) {
  load(
      view, url, placeholder, [view](const QPixmap& image) { view->setImage(image); }, shownPixels);
}

void ImageLoader::setBackgroundImage(Button* button, const QString& url, const QPixmap& placeholder) {
  load(
      button, url, placeholder,
      [button](const QPixmap& image) {
        button->setBackgroundImage(image, Button::State::Normal);
        button->setBackgroundImage(image, Button::State::Highlighted);
      },
      pixelsOf(button));
}

}  // namespace platform::ui
