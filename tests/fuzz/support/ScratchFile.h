#pragma once

// For fuzz targets whose loaders read from a path: the input or the fixed files they need go to a
// file first.

#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace fuzzing {

// A file of this process under /tmp, removed at exit.
struct ScratchFile {
  explicit ScratchFile(const char* name)
      : path("/tmp/tunora-fuzz-" + std::to_string(::getpid()) + "-" + name) {}
  ~ScratchFile() { std::remove(path.c_str()); }
  std::string path;
};

// Replaces the file's bytes; a file that cannot be opened is left alone.
inline void writeFile(const std::string& path, const void* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
}

}  // namespace fuzzing
