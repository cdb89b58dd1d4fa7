#include "synthesis/WaveWriter.h"

#include <array>
#include <memory>
#include <vector>

namespace synthesis {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A full disk often shows only when the buffered bytes are flushed on close.
bool closeWritten(FilePtr file) { return std::fclose(file.release()) == 0; }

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
  putLittleEndian(&header[4], dataSize + 36, 4);
  tag(8, "WAVE");
  tag(12, "fmt ");
  putLittleEndian(&header[16], 16, 4);
  putLittleEndian(&header[20], 1, 2);  // PCM
  putLittleEndian(&header[22], kChannels, 2);
  putLittleEndian(&header[24], kSampleRate, 4);
  putLittleEndian(&header[28], kSampleRate * kWaveBytesPerFrame, 4);
  putLittleEndian(&header[32], kWaveBytesPerFrame, 2);
  putLittleEndian(&header[34], kBitsPerSample, 2);
  tag(36, "data");
  putLittleEndian(&header[40], dataSize, 4);
  return std::fwrite(header.data(), 1, header.size(), file) == header.size();
}

int32_t WaveWriter::appendWaveSamples(const int16_t* samples, int32_t count, int32_t position,
                                      int32_t total) {
  if (position == 0 && total > 0) {
    FilePtr file(std::fopen(path_.c_str(), "wb"));
    if (!file || !writeWaveHeader(file.get(), static_cast<uint32_t>(total) * kWaveBytesPerFrame) ||
        !closeWritten(std::move(file))) {
      std::printf("\n >> Error initilizing wave file ");
      failed_ = true;
    }
  }
  if (!samples || count < 1) return 1;
  FilePtr file(std::fopen(path_.c_str(), "ab"));
  if (!file) {
    std::printf("\n >> Error writing to file ");
    failed_ = true;
    return 1;
  }
  std::vector<uint8_t> frames(static_cast<size_t>(count) * kWaveBytesPerFrame);
  for (int32_t i = 0; i < count; ++i) {
    const auto sample = static_cast<uint16_t>(samples[i]);
    putLittleEndian(&frames[i * kWaveBytesPerFrame], sample, 2);
    putLittleEndian(&frames[i * kWaveBytesPerFrame + 2], sample, 2);
  }
  if (std::fwrite(frames.data(), 1, frames.size(), file.get()) != frames.size() ||
      !closeWritten(std::move(file))) {
    std::printf("\n >> Error writing to file ");
    failed_ = true;
  }
  return 1;
}

}  // namespace synthesis
