#include "platform/ui/ImageMemoryCache.h"

namespace platform::ui {

ImageMemoryCache::ImageMemoryCache(qint64 capacityBytes) : capacity_(capacityBytes) {}

std::optional<QImage> ImageMemoryCache::find(const QString& key) {
  std::lock_guard lock(mutex_);
  const auto found = index_.find(key);
  if (found == index_.end()) return std::nullopt;
  entries_.splice(entries_.begin(), entries_, found->second);
  return found->second->image;
}

void ImageMemoryCache::insert(const QString& key, const QImage& image) {
  std::lock_guard lock(mutex_);
  if (const auto found = index_.find(key); found != index_.end()) {
    used_ -= found->second->bytes;
    entries_.erase(found->second);
    index_.erase(found);
  }
  const qint64 bytes = image.sizeInBytes();
  if (bytes > capacity_) return;  // would push out everything else
  entries_.push_front({key, image, bytes});
  index_[key] = entries_.begin();
  used_ += bytes;
  evictToFit();
}

void ImageMemoryCache::evictToFit() {
  while (used_ > capacity_ && !entries_.empty()) {
    used_ -= entries_.back().bytes;
    index_.erase(entries_.back().key);
    entries_.pop_back();
  }
}

qint64 ImageMemoryCache::usedBytes() const {
  std::lock_guard lock(mutex_);
  return used_;
}

bool ImageMemoryCache::contains(const QString& key) const {
  std::lock_guard lock(mutex_);
  return index_.count(key) > 0;
}

void ImageMemoryCache::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  index_.clear();
  used_ = 0;
}

}  // namespace platform::ui
