#pragma once

// Fixtures and audio measurements for the tests of the synthesis wrapper.

#include "synthesis/AudioSource.h"
#include "synthesis/WaveWriter.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace lirra::test {

inline QString fixture(const char* name) { return QStringLiteral(TUNORA_SYNTHESIS_FIXTURES "/") + name; }

// The test phrase of the fixtures' "line.txt".
inline const QString kLineLyrics = QStringLiteral("我们一起唱歌啊");
inline constexpr double kBackingSeconds = 12.0;

inline QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline uint32_t littleEndian(const QByteArray& bytes, int at, int size) {
  uint32_t value = 0;
  for (int i = 0; i < size; ++i) value |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
  return value;
}

// The interleaved int16 samples after the 44-byte header.
inline std::vector<int16_t> waveSamples(const QByteArray& file) {
  std::vector<int16_t> samples;
  for (int at = synthesis::kWaveHeaderSize; at + 1 < file.size(); at += 2) {
    samples.push_back(static_cast<int16_t>(littleEndian(file, at, 2)));
  }
  return samples;
}

// A stereo WAV of `seconds` holding a sine of `frequency` at `amplitude`
// (full scale 1.0) on both channels, written through the vocal writer.
inline void writeSineWave(const QString& path, double seconds, double frequency, double amplitude) {
  const auto count = static_cast<int32_t>(std::lround(seconds * synthesis::kMixSampleRate));
  std::vector<int16_t> samples(count);
  for (int32_t i = 0; i < count; ++i) {
    samples[i] = static_cast<int16_t>(std::lround(
        32767 * amplitude * std::sin(2 * std::numbers::pi * frequency * i / synthesis::kMixSampleRate)));
  }
  synthesis::WaveWriter writer(path.toStdString());
  writer.appendWaveSamples(nullptr, 0, 0, count);
  writer.appendWaveSamples(samples.data(), count, count, count);
}

struct DecodedAudio {
  std::vector<float> left, right;
  double seconds() const { return double(left.size()) / synthesis::kMixSampleRate; }
};

// Every frame of a file from `start` for at most `seconds`, in the mix format.
inline DecodedAudio decode(const QString& path, double start = 0, double seconds = 3600) {
  DecodedAudio audio;
  auto opened = synthesis::AudioSource::open(path.toStdString(), start, std::llround(seconds * 44100));
  if (auto* failure = std::get_if<synthesis::AudioError>(&opened)) {
    ADD_FAILURE() << failure->message;
    return audio;
  }
  auto& source = *std::get<std::unique_ptr<synthesis::AudioSource>>(opened);
  std::vector<float> left(4096), right(4096);
  while (true) {
    auto read = source.read(left.data(), right.data(), 4096);
    if (auto* failure = std::get_if<synthesis::AudioError>(&read)) {
      ADD_FAILURE() << failure->message;
      return audio;
    }
    const int count = std::get<int>(read);
    if (count == 0) return audio;
    audio.left.insert(audio.left.end(), left.begin(), left.begin() + count);
    audio.right.insert(audio.right.end(), right.begin(), right.begin() + count);
  }
}

// An M4A file as the mix makes it: AAC, stereo, 44.1 kHz, declaring
// `seconds`. FFmpeg's decoder also delivers the padding of the last AAC frame
// (up to 1024 frames), so the decoded length may exceed the declared one by that.
inline void expectAacLasting(const QString& path, double seconds) {
  const auto probed = synthesis::probeAudioFile(path.toStdString());
  ASSERT_TRUE(std::holds_alternative<synthesis::AudioFileInfo>(probed)) << path.toStdString();
  const auto& info = std::get<synthesis::AudioFileInfo>(probed);
  EXPECT_EQ(info.codec, "aac");
  EXPECT_EQ(info.sampleRate, 44100);
  EXPECT_EQ(info.channels, 2);
  EXPECT_NEAR(info.duration, seconds, 0.001);
  const double decoded = decode(path).seconds();
  EXPECT_GE(decoded, seconds - 0.001);
  EXPECT_LE(decoded, seconds + 1024.0 / 44100);
}

inline double rms(const std::vector<float>& samples, size_t from, size_t count) {
  double sum = 0;
  for (size_t i = from; i < from + count && i < samples.size(); ++i) sum += double(samples[i]) * samples[i];
  return std::sqrt(sum / double(count));
}

}  // namespace lirra::test
