#pragma once

#include "synthesis/engine/VoiceLibrary.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace synthesis {

// Keeps the singer's loaded voice library from one request to the next, so that the lines a user
// hears one after another do not load the singer again. The library is loaded anew when other
// files are asked for or when either file changed on disk since it was loaded.
class VoiceLibraryCache {
 public:
  using Library = std::shared_ptr<const engine::VoiceLibrary>;

  // The library of the two files, or null when it cannot be loaded. Safe from any thread; a library
  // handed out stays whole for as long as its holder keeps it, even after a reload.
  Library library(const std::string& indexPath, const std::string& samplePath);

 private:
  // What tells a file apart from the one loaded before: identity, size and modification time.
  struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
  };
  struct Source {
    std::string indexPath;
    std::string samplePath;
    FileStamp index;
    FileStamp samples;
    bool operator==(const Source&) const = default;
  };
  static std::optional<FileStamp> stampOf(const std::string& path);

  std::mutex mutex_;
  std::optional<Source> source_;
  Library library_;
};

}  // namespace synthesis
