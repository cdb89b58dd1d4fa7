#pragma once

#include "synthesis/AudioError.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace synthesis {

// Output format of every source: stereo, 44.1 kHz, planar float.
inline constexpr int kMixSampleRate = 44100;

struct AudioFileInfo {
  std::string codec;    // FFmpeg's codec name: "aac", "mp3", "pcm_s16le", ...
  double duration = 0;  // seconds; 0 when the file does not tell
  int sampleRate = 0;
  int channels = 0;
};

// What the best audio stream of a file holds, or an error when the file
// cannot be opened or holds no audio (or the audio module is missing).
std::variant<AudioFileInfo, AudioError> probeAudioFile(const std::string& path);

// Decodes one audio file (wav, mp3, m4a, anything FFmpeg reads) from a start
// time for at most a given number of frames, converted to the mix format.
// Made by the audio module, which is loaded on the first open.
class AudioSource {
 public:
  // Opens `path` and positions it at `startSeconds`; at most `frameLimit`
  // frames are delivered after that.
  static std::variant<std::unique_ptr<AudioSource>, AudioError> open(const std::string& path,
                                                                     double startSeconds, int64_t frameLimit);
  virtual ~AudioSource() = default;
  AudioSource(const AudioSource&) = delete;
  AudioSource& operator=(const AudioSource&) = delete;

  // Fills up to `frames` frames into `left` and `right`; answers how many were
  // filled (0 at the end) or the decoding error.
  virtual std::variant<int, AudioError> read(float* left, float* right, int frames) = 0;

 protected:
  AudioSource() = default;
};

}  // namespace synthesis
