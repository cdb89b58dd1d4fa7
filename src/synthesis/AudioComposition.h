#pragma once

#include "synthesis/AudioError.h"
#include "synthesis/AudioSource.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace synthesis {

// Audio tracks laid over each other from time 0, each at volume 1.0, and their
// sum exported as AAC in an M4A file. The result lasts as long as its longest
// track; a track shorter than its requested span is silent after its end.
class AudioComposition {
 public:
  // Adds `durationSeconds` of the file at `path` from `startSeconds`. Fails
  // when the file holds no readable audio or the span is empty or negative.
  std::optional<AudioError> addTrack(const std::string& path, double startSeconds, double durationSeconds);

  size_t trackCount() const { return tracks_.size(); }

  // Writes the mix to `outputPath`; a file left by a failed export is removed.
  std::optional<AudioError> exportM4a(const std::string& outputPath);
  // The same mix as 16-bit stereo PCM in a WAV file, clipped to full scale:
  // quick to write, for playing before the M4A is done. The tracks are read
  // to their end either way, so a composition exports once.
  std::optional<AudioError> exportWav(const std::string& outputPath);

 private:
  using BlockSink =
      std::function<std::optional<AudioError>(const float* left, const float* right, int frames)>;
  // Hands the sum of the tracks to `sink`, block by block.
  std::optional<AudioError> mix(const BlockSink& sink);

  std::vector<std::unique_ptr<AudioSource>> tracks_;
};

}  // namespace synthesis
