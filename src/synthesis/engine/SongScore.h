#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct VoiceLibrary;

constexpr int32_t kSampleRate = 44100;
constexpr int32_t kSamplesPerFrame = 441;     // one frame is 10 ms
constexpr std::size_t kUnitNameCapacity = 9;  // bytes of a unit name in a score
// The longest song the loaders accept: 20 minutes.
constexpr int64_t kLongestSongFrames = 20 * 60 * 100;

// Receives the rendered vocal in time order: (samples or null, count, position reached, total).
// The start call is (null, 0, 0, total); the end call (null, 0, total, total). The answer is not read.
using WaveWriteCallback =
    std::function<int32_t(const int16_t* samples, int32_t count, int32_t position, int32_t total)>;

// One loaded notes file (or a range of its note lines): the units to sing and the contours.
struct SongScore {
  const VoiceLibrary* voice = nullptr;  // not owned; set by engineSetLyrics
  std::vector<std::string> unitNames;   // "sil", "sp", "-" or a syllable, at most 9 bytes each
  std::vector<uint32_t> unitStart;      // samples, a whole number of frames
  std::vector<uint32_t> unitLength;     // samples, a whole number of frames
  std::vector<int32_t> unitPitch;       // note number, 0 for rests; 57 sounds at 440 Hz
  std::vector<float> overlapScale;
  std::vector<float> consonantScale;
  int32_t unitCount = 0;
  std::vector<float> f0Contour;        // Hz per frame, 0 where no note sounds
  std::vector<float> dynamicsContour;  // loudness factor per frame
  int32_t frameCount = 0;
  std::vector<int16_t> samples;  // mono output, zeroed until synthesis
  int32_t sampleCount = 0;
  WaveWriteCallback writeCallback;
};

void engineFreeSong(SongScore* score);

struct SongScoreDeleter {
  void operator()(SongScore* score) const { engineFreeSong(score); }
};
using SongScorePtr = std::unique_ptr<SongScore, SongScoreDeleter>;

// The whole notes file; empty when songLoad does not answer 1.
SongScorePtr engineLoadSong(std::string_view path);
// Note lines first .. end - 1; empty when songLoadRange does not answer 1.
SongScorePtr engineLoadSongRange(std::string_view path, int32_t first, int32_t end);

// Answers 1 done; kSongTooLong when the score would last longer than 20 minutes or hold more than one
// note per 10 ms of that; -1 no path; -2 the file cannot be opened, has no first line or no usable
// tempo; -3 no second line; -4 - i when note line i is missing, its times are negative or its overlap
// or consonant value lies above 100 (twice the recorded consonant).
inline constexpr int32_t kSongTooLong = 0;
int32_t songLoad(SongScore& score, std::string_view path);
// As songLoad; -3 also when end lies below first (or first is negative); i counts the lines read
// after the skipped ones.
int32_t songLoadRange(SongScore& score, std::string_view path, int32_t first, int32_t end);
// The same from the text of a notes file already in memory (-1 is then never answered), refusing
// as too long a score of more than `longestFrames`.
int32_t songLoadText(SongScore& score, std::string_view text, int64_t longestFrames = kLongestSongFrames);
int32_t songLoadRangeText(SongScore& score, std::string_view text, int32_t first, int32_t end,
                          int64_t longestFrames = kLongestSongFrames);

// Frequency in Hz of a note number: note 57 sounds at 440 Hz.
double noteFrequency(double noteNumber);

}  // namespace engine
