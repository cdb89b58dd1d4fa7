#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace synthesis {

// The vocal file "temp.wav": 44-byte RIFF header, then 16-bit stereo PCM at
// 44.1 kHz holding each mono engine sample twice (left = right).
inline constexpr uint32_t kWaveHeaderSize = 44;
inline constexpr uint32_t kWaveBytesPerFrame = 4;

// Writes the header for `dataSize` bytes of samples at the current position of `file`.
bool writeWaveHeader(std::FILE* file, uint32_t dataSize);

// Writes the vocal to one path as the engine hands it over, keeping the file open from the start
// call to the last stretch.
class WaveWriter {
 public:
  explicit WaveWriter(std::string path) : path_(std::move(path)) {}
  ~WaveWriter() { close(); }
  WaveWriter(WaveWriter&&) = default;
  WaveWriter& operator=(WaveWriter&&) = default;

  // The engine's write callback. Position 0 with a total above 0 starts the
  // file (header for total × 4 data bytes); each call with samples appends
  // them (a writer that did not start the file appends to it); the stretch that
  // reaches the total, and the end call, close it. Failures are printed, kept
  // for failed(), and synthesis goes on. Always answers 1.
  int32_t appendWaveSamples(const int16_t* samples, int32_t count, int32_t position, int32_t total);

  // Closes the file, if open; a failure to write what was still buffered counts for failed().
  void close();

  // True once a start or an append could not be written in full: the file
  // is missing, stale or shorter than its header says.
  bool failed() const { return failed_; }

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  void fail(const char* message);

  std::string path_;
  std::unique_ptr<std::FILE, FileCloser> file_;
  std::vector<uint8_t> frames_;
  bool failed_ = false;
};

}  // namespace synthesis
