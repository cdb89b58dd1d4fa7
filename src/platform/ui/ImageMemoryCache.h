#pragma once

#include <QImage>
#include <QString>

#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>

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
  struct Entry {
    QString key;
    QImage image;
    qint64 bytes;
  };
  void evictToFit();

  mutable std::mutex mutex_;
  qint64 capacity_;
  qint64 used_ = 0;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<QString, std::list<Entry>::iterator> index_;
};

}  // namespace platform::ui
