#include "platform/ui/ImageLoader.h"

#include "platform/Dispatch.h"
#include "platform/HttpClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

#include <QImage>
#include <QPointer>
#include <QUrl>

#include <vector>

namespace platform::ui {

namespace {
constexpr qint64 kSharedMemoryBytes = 50LL * 1024 * 1024;
constexpr std::chrono::seconds kFetchTimeout{30};
// Larger than any cover or portrait the app shows; more is no picture of ours.
constexpr qint64 kMaxImageBytes = 20LL * 1024 * 1024;

struct Fetched {
  QImage image;
  QByteArray data;  // as it came, for the disk cache
  QString error;
};

Fetched fetch(const QString& url) {
  HttpOptions options;
  options.totalTimeout = kFetchTimeout;
  options.followRedirects = true;
  options.maxBodyBytes = kMaxImageBytes;
  const HttpResponse response = HttpClient::shared().get(url, options);
  if (!response.answered()) return {{}, {}, response.error->message};
  if (!response.succeeded()) return {{}, {}, QString("HTTP status %1").arg(response.statusCode)};
  QImage image = QImage::fromData(response.body);
  if (image.isNull()) return {{}, {}, QStringLiteral("not an image")};
  return {std::move(image), response.body, {}};
}
}  // namespace

struct ImageLoader::Caches {
  Caches(QString folder, qint64 bytes) : memory(bytes), disk(std::move(folder)) {}
  ImageMemoryCache memory;
  ImageDiskCache disk;
};

ImageLoader& ImageLoader::shared() {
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
  return found == wanted_.end() ? QString() : found->second;
}

void ImageLoader::cancel(QObject* target) { wanted_.erase(target); }

void ImageLoader::load(QObject* target, const QString& url, const QPixmap& placeholder, Apply apply) {
  if (target == nullptr || !apply) return;
  if (!wanted_.count(target)) {
    connect(target, &QObject::destroyed, this, [this, target] {
      wanted_.erase(target);
      for (auto it = waiting_.begin(); it != waiting_.end();) {
        it = it->second.first == target ? waiting_.erase(it) : std::next(it);
      }
    });
  }
  wanted_[target] = url;
  apply(placeholder);
  const QUrl parsed(url);
  if (url.isEmpty() || !parsed.isValid() || parsed.scheme().isEmpty()) {
    wanted_.erase(target);
    return;
  }
  if (const auto cached = caches_->memory.find(url)) {
    apply(QPixmap::fromImage(*cached));
    return;
  }
  // One worker per URL; later askers wait for its answer.
  const bool running = waiting_.count(url) > 0;
  waiting_.emplace(url, std::make_pair(target, std::move(apply)));
  if (running) return;
  dispatchGlobal([caches = caches_, url, loader = QPointer<ImageLoader>(this)] {
    Fetched result;
    if (const auto stored = caches->disk.read(url)) result.image = QImage::fromData(*stored);
    if (result.image.isNull()) {
      result = fetch(url);
      if (!result.image.isNull()) caches->disk.write(url, result.data);
    }
    if (!result.image.isNull()) caches->memory.insert(url, result.image);
    // The loader is looked at on the main thread only.
    onMainThreadWhileAlive(loader, [url, image = result.image, error = result.error](ImageLoader& owner) {
      owner.finish(url, image, error);
    });
  });
}

void ImageLoader::finish(const QString& url, const QImage& image, const QString& error) {
  const auto [first, last] = waiting_.equal_range(url);
  std::vector<std::pair<QObject*, Apply>> askers;
  for (auto it = first; it != last; ++it) askers.push_back(it->second);
  waiting_.erase(first, last);
  if (image.isNull()) {
    emit failed(url, error);
    return;
  }
  const QPixmap pixmap = QPixmap::fromImage(image);
  for (const auto& [target, apply] : askers) {
    if (wantedUrl(target) == url) apply(pixmap);
  }
}

void ImageLoader::setImage(ImageView* view, const QString& url, const QPixmap& placeholder) {
  load(view, url, placeholder, [view](const QPixmap& image) { view->setImage(image); });
}

void ImageLoader::setBackgroundImage(Button* button, const QString& url, const QPixmap& placeholder) {
  load(button, url, placeholder, [button](const QPixmap& image) {
    button->setBackgroundImage(image, Button::State::Normal);
    button->setBackgroundImage(image, Button::State::Highlighted);
  });
}

}  // namespace platform::ui
