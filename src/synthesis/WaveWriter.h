#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace synthesis {

// The vocal file "temp.wav": 44-byte RIFF header, then 16-bit stereo PCM at
// 44.1 kHz holding each mono engine sample twice (left = right).
inline constexpr uint32_t kWaveHeaderSize = 44;
inline constexpr uint32_t kWaveBytesPerFrame = 4;

// Writes the header for `dataSize` bytes of samples at the current position of `file`.
bool writeWaveHeader(std::FILE* file, uint32_t dataSize);

// Writes the vocal to one path as the engine hands it over.
class WaveWriter {
 public:
  explicit WaveWriter(std::string path) : path_(std::move(path)) {}

  // The engine's write callback. Position 0 with a total above 0 starts the
  // file (header for total × 4 data bytes); each call with samples appends
  // them. Failures are printed, kept for failed(), and synthesis goes on.
  // Always answers 1.
  int32_t appendWaveSamples(const int16_t* samples, int32_t count, int32_t position, int32_t total);

  // True once a start or an append could not be written in full: the file
  // is missing, stale or shorter than its header says.
  bool failed() const { return failed_; }

 private:
  std::string path_;
  bool failed_ = false;
};

}  // namespace synthesis
