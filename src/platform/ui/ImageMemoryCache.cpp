#include "platform/ui/ImageMemoryCache.h"

namespace platform::ui {

ImageMemoryCache::ImageMemoryCache(qint64 capacityBytes) : images_(capacityBytes) {}

std::optional<QImage> ImageMemoryCache::find(const QString& key) {
  std::lock_guard lock(mutex_);
  const QImage* image = images_.object(key);  // marks it the most recently used
  if (image == nullptr) return std::nullopt;
  return *image;
}

void ImageMemoryCache::insert(const QString& key, const QImage& image) {
  std::lock_guard lock(mutex_);
  // An image larger than the whole cache is refused (and an older one under
  // its key dropped) rather than pushing out everything else.
  images_.remove(key);
  images_.insert(key, new QImage(image), image.sizeInBytes());
}

qint64 ImageMemoryCache::usedBytes() const {
  std::lock_guard lock(mutex_);
  return images_.totalCost();
}

bool ImageMemoryCache::contains(const QString& key) const {
  std::lock_guard lock(mutex_);
  return images_.contains(key);
}

void ImageMemoryCache::clear() {
  std::lock_guard lock(mutex_);
  images_.clear();
}

}  // namespace platform::ui
