#pragma once

#include "synthesis/AudioError.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace synthesis {

// Encodes stereo 44.1 kHz planar float audio as AAC into an M4A file. A
// file that is not finished is removed with the writer. Made by the audio
// module, which is loaded on the first create.
class M4aWriter {
 public:
  static std::variant<std::unique_ptr<M4aWriter>, AudioError> create(const std::string& path);
  virtual ~M4aWriter() = default;
  M4aWriter(const M4aWriter&) = delete;
  M4aWriter& operator=(const M4aWriter&) = delete;

  virtual std::optional<AudioError> write(const float* left, const float* right, int frames) = 0;
  // Encodes what is buffered and completes the file.
  virtual std::optional<AudioError> finish() = 0;

 protected:
  M4aWriter() = default;
};

}  // namespace synthesis
