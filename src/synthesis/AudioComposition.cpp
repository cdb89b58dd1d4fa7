#include "synthesis/AudioComposition.h"

#include "synthesis/M4aWriter.h"

#include <algorithm>
#include <cmath>

namespace synthesis {
namespace {

constexpr int kBlockFrames = 4096;

}  // namespace

std::optional<AudioError> AudioComposition::addTrack(const std::string& path, double startSeconds,
                                                     double durationSeconds) {
  if (!(durationSeconds > 0) || !(startSeconds >= 0)) {
    return AudioError{0, "empty or negative span of " + path};
  }
  const auto frames = static_cast<int64_t>(std::llround(durationSeconds * kMixSampleRate));
  auto opened = AudioSource::open(path, startSeconds, frames);
  if (auto* failure = std::get_if<AudioError>(&opened)) return *failure;
  tracks_.push_back(std::move(std::get<std::unique_ptr<AudioSource>>(opened)));
  return std::nullopt;
}

std::optional<AudioError> AudioComposition::exportM4a(const std::string& outputPath) {
  if (tracks_.empty()) return AudioError{0, "nothing to export"};
  auto created = M4aWriter::create(outputPath);
  if (auto* failure = std::get_if<AudioError>(&created)) return *failure;
  auto& writer = *std::get<std::unique_ptr<M4aWriter>>(created);

  std::vector<float> mixLeft(kBlockFrames), mixRight(kBlockFrames);
  std::vector<float> trackLeft(kBlockFrames), trackRight(kBlockFrames);
  std::vector<bool> ended(tracks_.size(), false);
  while (true) {
    std::fill(mixLeft.begin(), mixLeft.end(), 0.0f);
    std::fill(mixRight.begin(), mixRight.end(), 0.0f);
    int blockFrames = 0;
    for (size_t t = 0; t < tracks_.size(); ++t) {
      if (ended[t]) continue;
      // A source may deliver a short block before its end; fill the whole block.
      int filled = 0;
      while (filled < kBlockFrames) {
        auto read =
            tracks_[t]->read(trackLeft.data() + filled, trackRight.data() + filled, kBlockFrames - filled);
        if (auto* failure = std::get_if<AudioError>(&read)) return *failure;
        const int count = std::get<int>(read);
        if (count == 0) {
          ended[t] = true;
          break;
        }
        filled += count;
      }
      for (int i = 0; i < filled; ++i) {
        mixLeft[i] += trackLeft[i];
        mixRight[i] += trackRight[i];
      }
      blockFrames = std::max(blockFrames, filled);
    }
    if (blockFrames == 0) break;
    if (auto failure = writer.write(mixLeft.data(), mixRight.data(), blockFrames)) return failure;
  }
  return writer.finish();
}

}  // namespace synthesis
