/*
 * Builds the 44-byte PCM header and streams engine samples into the vocal file. appendWaveSamples
 * opens and truncates the file on the start call, writes each mono sample to both stereo channels,
 * and closes once position reaches total. Each failure is printed and latched in failed_ without
 * stopping the engine.
 */
#include "synthesis/WaveWriter.h"

#include <array>
#include <memory>
#include <vector>

namespace synthesis {
namespace {

// Stores the low `bytes` bytes of value, least significant first: 0x1234 with 2 bytes becomes 34
// 12.
void putLittleEndian(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

bool writeWaveHeader(std::FILE* file, uint32_t dataSize) {
  constexpr uint32_t kSampleRate = 44100;
  constexpr uint32_t kChannels = 2;
  constexpr uint32_t kBitsPerSample = 16;
  std::array<uint8_t, kWaveHeaderSize> header{};
  auto tag = [&](size_t at, const char(&text)[5]) { std::copy(text, text + 4, header.begin() + at); };
  tag(0, "RIFF");
  // The RIFF size counts everything after these eight bytes: the remaining 36 header bytes plus
  // the data.
  putLittleEndian(&header[4], dataSize + 36, 4);
  tag(8, "WAVE");
  tag(12, "fmt ");
  putLittleEndian(&header[16], 16, 4);
  putLittleEndian(&header[20], 1, 2);  // PCM
  putLittleEndian(&header[22], kChannels, 2);
  putLittleEndian(&header[24], kSampleRate, 4);
  // Byte rate: 44100 frames × 4 bytes = 176400 per second.
  putLittleEndian(&header[28], kSampleRate * kWaveBytesPerFrame, 4);
  putLittleEndian(&header[32], kWaveBytesPerFrame, 2);
  putLittleEndian(&header[34], kBitsPerSample, 2);
  tag(36, "data");
  putLittleEndian(&header[40], dataSize, 4);
  return std::fwrite(header.data(), 1, header.size(), file) == header.size();
}

void WaveWriter::fail(const char* message) {
  std::printf("%s", message);
  failed_ = true;
}

int32_t WaveWriter::appendWaveSamples(const int16_t* samples, int32_t count, int32_t position,
                                      int32_t total) {
  constexpr const char* kWriteError = "\n >> Error writing to file ";
  if (position == 0 && total > 0) {
    // A start call reopens the file with "wb", dropping any earlier vocal at the path.
    file_.reset(std::fopen(path_.c_str(), "wb"));
    // The header is flushed at once, so that a full disk shows at the start.
    if (!file_ || !writeWaveHeader(file_.get(), static_cast<uint32_t>(total) * kWaveBytesPerFrame) ||
        std::fflush(file_.get()) != 0) {
      file_.reset();
      fail("\n >> Error initilizing wave file ");
    }
  }
  if (samples && count >= 1) {
    // A writer that missed the start call appends to whatever file already lies at the path,
    // header or not.
    if (!file_) file_.reset(std::fopen(path_.c_str(), "ab"));
    if (!file_) {
      fail(kWriteError);
      return 1;
    }
    frames_.resize(static_cast<size_t>(count) * kWaveBytesPerFrame);
    for (int32_t i = 0; i < count; ++i) {
      // Going through uint16_t keeps the two's-complement bits, so -1 is written as FF FF.
      const auto sample = static_cast<uint16_t>(samples[i]);
      putLittleEndian(&frames_[i * kWaveBytesPerFrame], sample, 2);
      putLittleEndian(&frames_[i * kWaveBytesPerFrame + 2], sample, 2);
    }
    if (std::fwrite(frames_.data(), 1, frames_.size(), file_.get()) != frames_.size()) {
      file_.reset();
      fail(kWriteError);
      return 1;
    }
  }
  // Both the end call and a stretch reaching total close the file; with a total of 0, any call
  // closes it.
  if (position >= total) close();
  return 1;
}

void WaveWriter::close() {
  // A full disk often shows only when the buffered bytes are flushed on close.
  if (file_ && std::fclose(file_.release()) != 0) fail("\n >> Error writing to file ");
}

}  // namespace synthesis
