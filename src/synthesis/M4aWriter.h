#pragma once

#include "synthesis/AudioError.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace synthesis {

// Encodes stereo 44.1 kHz planar float audio as AAC into an M4A file. A
// file that is not finished is removed with the writer.
class M4aWriter {
 public:
  static std::variant<std::unique_ptr<M4aWriter>, AudioError> create(const std::string& path);
  ~M4aWriter();
  M4aWriter(const M4aWriter&) = delete;
  M4aWriter& operator=(const M4aWriter&) = delete;

  std::optional<AudioError> write(const float* left, const float* right, int frames);
  // Encodes what is buffered and completes the file.
  std::optional<AudioError> finish();

 private:
  struct Impl;
  explicit M4aWriter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace synthesis
