/*
 * Holds at most one loaded voice library, together with the paths and stat stamps it came from.
 * library() stamps both files under the mutex and loads again only when a path or a stamp differs.
 */
#include "synthesis/VoiceLibraryCache.h"

#include <sys/stat.h>

namespace synthesis {

std::optional<VoiceLibraryCache::FileStamp> VoiceLibraryCache::stampOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileStamp{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
                   static_cast<int64_t>(status.st_size),
                   int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec};
}

VoiceLibraryCache::Library VoiceLibraryCache::library(const std::string& indexPath,
                                                      const std::string& samplePath) {
  std::lock_guard lock(mutex_);
  // The files are looked at before they are read: a change made while loading shows next time.
  const auto indexStamp = stampOf(indexPath);
  const auto samplesStamp = stampOf(samplePath);
  // If either file is missing or cannot be stat'ed, the cached library is dropped and null is
  // returned.
  if (!indexStamp || !samplesStamp) {
    source_.reset();
    library_.reset();
    return nullptr;
  }
  const Source wanted{indexPath, samplePath, *indexStamp, *samplesStamp};
  if (source_ == wanted) return library_;
  // Cleared first, so a failed load, which leaves library_ null, never matches a later request.
  source_.reset();
  library_ =
      Library(engine::engineCreateVoice(indexPath, samplePath).release(), engine::VoiceLibraryDeleter{});
  if (library_) source_ = wanted;
  return library_;
}

}  // namespace synthesis
