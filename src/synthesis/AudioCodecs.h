#pragma once

#include "synthesis/AudioError.h"
#include "synthesis/AudioSource.h"
#include "synthesis/M4aWriter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace synthesis {

// The decoding and encoding that need FFmpeg. They live in a module library
// of their own, loaded on their first use (AudioModule): FFmpeg with its
// codecs brings in about a hundred shared libraries, and a start of the
// program that mixes nothing should not wait for them.
class AudioCodecs {
 public:
  virtual ~AudioCodecs() = default;

  virtual std::variant<AudioFileInfo, AudioError> probe(const std::string& path) const = 0;
  virtual std::variant<std::unique_ptr<AudioSource>, AudioError> openSource(const std::string& path,
                                                                            double startSeconds,
                                                                            int64_t frameLimit) const = 0;
  virtual std::variant<std::unique_ptr<M4aWriter>, AudioError> createM4aWriter(
      const std::string& path) const = 0;
};

// Changes whenever AudioCodecs, AudioSource, M4aWriter or the types they pass
// change: a module left from another build of the program is refused rather
// than called through a different layout.
inline constexpr int kAudioCodecsVersion = 1;

inline constexpr char kAudioModuleEntryName[] = "tunora_audio_codecs";

}  // namespace synthesis

// The module's one exported function: its codecs, which live as long as the
// process, or null when the module was built for another `version`.
extern "C" const synthesis::AudioCodecs* tunora_audio_codecs(int version);
