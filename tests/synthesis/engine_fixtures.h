#pragma once

// Small voice libraries, notes files and signal measurements for the engine tests.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "synthesis/engine/VoiceLibrary.h"

namespace engine::test {

// A folder of its own under the temporary folder, removed with the object.
class TempFolder {
 public:
  TempFolder() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("engine-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A voiced vowel: harmonics of f0 with falling amplitude, peak near `amplitude`.
inline std::vector<int16_t> harmonicTone(double f0, int32_t count, double amplitude) {
  std::vector<int16_t> samples(static_cast<std::size_t>(count));
  for (int32_t k = 0; k < count; ++k) {
    double value = 0.0;
    for (int harmonic = 1; harmonic <= 8; ++harmonic) {
      value += std::sin(2.0 * std::numbers::pi * f0 * harmonic * k / 44100.0) / harmonic;
    }
    samples[static_cast<std::size_t>(k)] =
        static_cast<int16_t>(std::lround(value / 2.0 * amplitude * 32767.0));
  }
  return samples;
}

// A consonant: deterministic noise.
inline std::vector<int16_t> noise(int32_t count, double amplitude, uint32_t seed = 12345) {
  std::vector<int16_t> samples(static_cast<std::size_t>(count));
  for (auto& sample : samples) {
    seed = seed * 1664525U + 1013904223U;
    const double value = static_cast<double>(seed >> 8) / static_cast<double>(1U << 24) * 2.0 - 1.0;
    sample = static_cast<int16_t>(std::lround(value * amplitude * 32767.0));
  }
  return samples;
}

// The first recording of `name` in a loaded library.
inline const VoiceUnit& unitNamed(const VoiceLibrary& library, const std::string& name) {
  for (const VoiceUnit& unit : library.units) {
    if (unit.unitName == name) return unit;
  }
  throw std::runtime_error("no unit " + name);
}

struct FixtureUnit {
  std::string indexName;  // as written in "inf.n", e.g. "la_1"
  std::vector<int16_t> samples;
  int32_t consonantEnd = 0;
  int32_t vowelEnd = 0;
  double f0 = 0.0;
};

// A consonant of `consonant` samples, then a vowel at f0 whose last `release` samples are the release.
inline FixtureUnit syllableUnit(const std::string& indexName, double f0, int32_t consonant, int32_t vowel,
                                int32_t release, double amplitude = 0.5) {
  FixtureUnit unit{indexName, noise(consonant, amplitude / 5), consonant, consonant + vowel, f0};
  const std::vector<int16_t> tone = harmonicTone(f0, vowel + release, amplitude);
  unit.samples.insert(unit.samples.end(), tone.begin(), tone.end());
  return unit;
}

// Writes "inf.n" and "voice.n" for the units, in order.
class VoiceFixture {
 public:
  explicit VoiceFixture(const TempFolder& folder)
      : index_(folder.file("inf.n")), voice_(folder.file("voice.n")) {}

  VoiceFixture& add(FixtureUnit unit) {
    units_.push_back(std::move(unit));
    return *this;
  }

  void write() const {
    std::ostringstream index;
    std::ofstream voice(voice_, std::ios::binary);
    index << units_.size() << "\n";
    int64_t offset = 0;
    for (const FixtureUnit& unit : units_) {
      const int64_t bytes = static_cast<int64_t>(unit.samples.size()) * 2;
      index << unit.indexName << ' ' << offset << ' ' << bytes << ' ' << unit.consonantEnd << ' '
            << unit.vowelEnd << ' ' << unit.f0 << " 0 0\n";
      for (int16_t sample : unit.samples) {
        const auto bits = static_cast<uint16_t>(sample);
        voice.put(static_cast<char>(bits & 0xFF)).put(static_cast<char>(bits >> 8));
      }
      offset += bytes;
    }
    writeText(index_, index.str());
  }

  const std::string& indexPath() const { return index_; }
  const std::string& voicePath() const { return voice_; }

 private:
  std::string index_;
  std::string voice_;
  std::vector<FixtureUnit> units_;
};

struct FixtureNote {
  std::string placeholder = "la";
  int32_t start = 0;   // ticks
  int32_t length = 8;  // ticks
  int32_t row = 14;    // note number 71 - row; 14 is 440 Hz
  int32_t overlap = 0;
  int32_t consonant = 50;  // 50 keeps the recorded consonant length
  int32_t vibratoLength = 0;
  int32_t vibratoDepth = 0;
  int32_t vibratoRate = 0;
  int32_t dynamics = 50;  // 50 is loudness 1.0
  int32_t bend = 50;      // 50 is no bend
  int32_t bendRange = 0;
};

inline std::string repeatedList(int32_t value) {
  std::string list = "0";
  for (int i = 0; i < 100; ++i) list += "," + std::to_string(value);
  return list;
}

inline std::string noteLine(std::size_t index, const FixtureNote& note) {
  std::ostringstream line;
  line << index << ' ' << note.placeholder << ' ' << note.start << ' ' << note.length << ' ' << note.row
       << ' ' << note.overlap << ' ' << note.consonant << " 0 " << note.vibratoLength << ' '
       << note.vibratoDepth << ' ' << note.vibratoRate << ' ' << repeatedList(note.dynamics) << ' '
       << repeatedList(note.bend) << ' ' << note.bendRange;
  return line.str();
}

inline std::string notesText(double tempo, const std::vector<FixtureNote>& notes) {
  std::ostringstream text;
  text << tempo << " 4 4\n" << notes.size() << "\n";
  for (std::size_t i = 0; i < notes.size(); ++i) text << noteLine(i, notes[i]) << "\n";
  return text.str();
}

// Pitch of a stretch of samples by autocorrelation between 60 and 1000 Hz, refined by a parabola
// through the peak.
inline double measurePitch(const int16_t* samples, std::size_t count) {
  const int32_t minLag = 44100 / 1000;
  const int32_t maxLag = 44100 / 60;
  std::vector<double> correlation(static_cast<std::size_t>(maxLag) + 2, 0.0);
  const std::size_t window = count - static_cast<std::size_t>(maxLag) - 2;
  for (int32_t lag = minLag - 1; lag <= maxLag + 1; ++lag) {
    double sum = 0.0;
    for (std::size_t k = 0; k < window; ++k)
      sum += static_cast<double>(samples[k]) * samples[k + static_cast<std::size_t>(lag)];
    correlation[static_cast<std::size_t>(std::min(lag, maxLag + 1))] = sum;
  }
  // The first local peak close to the strongest one: multiples of the period correlate as well.
  const auto at = [&](int32_t lag) { return correlation[static_cast<std::size_t>(lag)]; };
  double strongest = 0.0;
  for (int32_t lag = minLag; lag <= maxLag; ++lag) strongest = std::max(strongest, at(lag));
  int32_t best = minLag;
  for (int32_t lag = minLag; lag <= maxLag; ++lag) {
    if (at(lag) >= 0.85 * strongest && at(lag) >= at(lag - 1) && at(lag) >= at(lag + 1)) {
      best = lag;
      break;
    }
  }
  const double left = correlation[static_cast<std::size_t>(best) - 1];
  const double centre = correlation[static_cast<std::size_t>(best)];
  const double right = correlation[static_cast<std::size_t>(best) + 1];
  const double shift = 0.5 * (left - right) / (left - 2.0 * centre + right);
  return 44100.0 / (best + shift);
}

inline double cents(double measured, double target) { return 1200.0 * std::log2(measured / target); }

}  // namespace engine::test
