#pragma once

#include <QCache>
#include <QImage>
#include <QString>

#include <mutex>
#include <optional>

namespace platform::ui {

// Decoded images by key, up to a number of bytes; the least recently used go
// first when room is needed. Safe to use from any thread.
class ImageMemoryCache {
 public:
  explicit ImageMemoryCache(qint64 capacityBytes);

  std::optional<QImage> find(const QString& key);
  void insert(const QString& key, const QImage& image);
  qint64 usedBytes() const;
  bool contains(const QString& key) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  QCache<QString, QImage> images_;  // cost: bytes
};

}  // namespace platform::ui
