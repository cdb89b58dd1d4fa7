#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

class QVBulletModel;

// The loaded bullets of a song, one bucket per whole second of their time
// points, each in the order the bullets were added. Successive loads
// accumulate; a bullet equal to one already in its bucket is not added again.
class QVBulletBuckets {
 public:
  using Bullet = std::shared_ptr<QVBulletModel>;
  using Bucket = std::vector<Bullet>;

  // No song is this long: a time point past it is not trusted even when the
  // song's own length is not known yet.
  static constexpr double kLongestSong = 3600;

  // Adds each bullet to the bucket of its second. A time point below 0, not a
  // number, or past `songLength` (or kLongestSong when the length is unknown,
  // not a number or larger) is skipped, so an answer can't make the list grow
  // without bound.
  void merge(const std::vector<Bullet>& bullets, double songLength);

  // The bucket of `second`; empty past the last loaded second or below 0.
  const Bucket& bucket(qint64 second) const;
  // Buckets held, up to the last loaded second.
  std::size_t size() const { return buckets_.size(); }

 private:
  std::vector<Bucket> buckets_;
};
