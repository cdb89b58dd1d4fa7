/*
 * Declares the FFmpeg-backed AudioCodecs, whose three overrides probe a file's audio, open a
 * decoding source from a start time with a frame limit, and create an M4A writer, each returning
 * its result or an AudioError.
 */
#pragma once

#include "synthesis/AudioCodecs.h"

namespace synthesis::ffmpeg {

// AudioCodecs over FFmpeg: what the audio module hands out.
class FfmpegCodecs final : public AudioCodecs {
 public:
  std::variant<AudioFileInfo, AudioError> probe(const std::string& path) const override;
  std::variant<std::unique_ptr<AudioSource>, AudioError> openSource(const std::string& path,
                                                                    double startSeconds,
                                                                    int64_t frameLimit) const override;
  std::variant<std::unique_ptr<M4aWriter>, AudioError> createM4aWriter(
      const std::string& path) const override;
};

}  // namespace synthesis::ffmpeg
