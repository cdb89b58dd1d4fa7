/*
 * Sorts bullets into per-second buckets, capped by a trusted song length. Example: with length
 * 240, a bullet at 239.7 goes to bucket 239 and grows the list to 240 buckets, while one at 241.5
 * is skipped.
 */
#include "listening/QVBulletBuckets.h"

#include "listening/QVBulletModel.h"

#include <algorithm>
#include <cmath>

namespace {

double trustedLength(double songLength) {
  // An unknown, infinite or non-positive length falls back to kLongestSong.
  if (!std::isfinite(songLength) || songLength <= 0) return QVBulletBuckets::kLongestSong;
  return std::min(songLength, QVBulletBuckets::kLongestSong);
}

}  // namespace

void QVBulletBuckets::merge(const std::vector<Bullet>& bullets, double songLength) {
  const double longest = trustedLength(songLength);
  for (const Bullet& bullet : bullets) {
    if (!bullet) continue;
    const double seconds = bullet->timepoint();
    if (!std::isfinite(seconds) || seconds < 0 || seconds > longest) continue;
    const auto second = static_cast<std::size_t>(std::floor(seconds));
    if (buckets_.size() <= second) buckets_.resize(second + 1);
    Bucket& bucket = buckets_[second];
    const bool known =
        std::any_of(bucket.begin(), bucket.end(), [&](const Bullet& held) { return held->isEqual(*bullet); });
    if (!known) bucket.push_back(bullet);
  }
}

const QVBulletBuckets::Bucket& QVBulletBuckets::bucket(qint64 second) const {
  // A shared empty bucket answers any second outside the held range, so callers get a reference
  // and no copy.
  static const Bucket empty;
  if (second < 0 || static_cast<quint64>(second) >= buckets_.size()) return empty;
  return buckets_[static_cast<std::size_t>(second)];
}
