#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace platform {

class WorkerPool;

// Values kept on disk in a folder, each in a file named by its key. Keys
// must be safe path segments (see PathSegment.h); others are refused.
// Writes and removals run one after another on the cache's own queue, in
// the order they were asked for, whether the caller waits or not, and each
// write replaces its file atomically (temporary file, flush, rename).
class KeyValueDiskCache {
 public:
  // Makes the folder ready: whatever lies at its path that is no folder is
  // removed and the folder is created with its parents.
  explicit KeyValueDiskCache(QString folder);
  ~KeyValueDiskCache();
  KeyValueDiskCache(const KeyValueDiskCache&) = delete;
  KeyValueDiskCache& operator=(const KeyValueDiskCache&) = delete;

  const QString& folder() const { return folder_; }

  // Read at once; none when nothing is stored or the key is refused.
  std::optional<QByteArray> objectForKey(const QString& key) const;
  // Waits for the write; false when it failed or the key is refused.
  bool setObject(const QByteArray& value, const QString& key);
  // Returns at once; `completion` (may be empty) runs on the cache's queue
  // with the outcome, so it must not call the waiting forms.
  void setObject(QByteArray value, QString key, std::function<void(bool written)> completion);
  // Waits for the removal; true when nothing is stored under the key now.
  bool removeObjectForKey(const QString& key);

  // Makes `folder` a folder (see the constructor); false when it cannot.
  static bool prepareFolder(const QString& folder);

 private:
  bool write(const QByteArray& value, const QString& key) const;
  bool remove(const QString& key) const;
  // Runs `work` on the queue and waits for its answer.
  bool runAndWait(std::function<bool()> work);

  QString folder_;
  // One thread keeps the writes in the order they were asked for.
  std::unique_ptr<WorkerPool> queue_;
};

}  // namespace platform
