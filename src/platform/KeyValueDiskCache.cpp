/*
 * Stores byte values as files in one folder, one file per key. Reads run on the caller's thread.
 * Writes and removals go through the one-thread WorkerPool, so they run in the order they were
 * asked for. The waiting forms hand their work to runAndWait; the other setObject queues it with
 * its completion.
 */
#include "platform/KeyValueDiskCache.h"

#include "platform/PathSegment.h"
#include "platform/WorkerPool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <future>

namespace platform {

KeyValueDiskCache::KeyValueDiskCache(QString folder)
    : folder_(std::move(folder)), queue_(std::make_unique<WorkerPool>(1)) {
  prepareFolder(folder_);
}

// The pool runs what is queued before its thread ends.
KeyValueDiskCache::~KeyValueDiskCache() = default;

bool KeyValueDiskCache::prepareFolder(const QString& folder) {
  const QFileInfo info(folder);
  if (info.isDir()) return true;
  // A file or a symlink at the path is removed first, so that mkpath can create the folder there.
  if (info.exists() || info.isSymLink()) QFile::remove(folder);
  return QDir().mkpath(folder);
}

std::optional<QByteArray> KeyValueDiskCache::objectForKey(const QString& key) const {
  if (!isSafePathSegment(key)) return std::nullopt;
  QFile file(folder_ + QLatin1Char('/') + key);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

bool KeyValueDiskCache::setObject(const QByteArray& value, const QString& key) {
  return runAndWait([this, value, key] { return write(value, key); });
}

void KeyValueDiskCache::setObject(QByteArray value, QString key, std::function<void(bool)> completion) {
  queue_->start([this, value = std::move(value), key = std::move(key), completion = std::move(completion)] {
    const bool written = write(value, key);
    if (completion) completion(written);
  });
}

bool KeyValueDiskCache::removeObjectForKey(const QString& key) {
  return runAndWait([this, key] { return remove(key); });
}

bool KeyValueDiskCache::write(const QByteArray& value, const QString& key) const {
  // prepareFolder runs again on each write, so a folder deleted after construction is made anew.
  if (!isSafePathSegment(key) || !prepareFolder(folder_)) return false;
  QSaveFile file(folder_ + QLatin1Char('/') + key);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // On a short write the save is cancelled, and any earlier file stays as it was.
  if (file.write(value) != value.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

bool KeyValueDiskCache::remove(const QString& key) const {
  if (!isSafePathSegment(key)) return false;
  const QString path = folder_ + QLatin1Char('/') + key;
  // A missing file counts as success, since the key holds nothing afterwards either way.
  return !QFileInfo::exists(path) || QFile::remove(path);
}

bool KeyValueDiskCache::runAndWait(std::function<bool()> work) {
  std::promise<bool> done;
  auto outcome = done.get_future();
  // The lambda refers to locals by reference. outcome.get() waits until the lambda has run, so
  // those locals outlive it.
  queue_->start([&] { done.set_value(work()); });
  return outcome.get();
}

}  // namespace platform
