/*
 * Sums the added tracks block by block and passes each summed block either to an AAC writer made
 * by the audio module or to a local 16-bit WAV writer. addTrack opens each source once, with its
 * frame limit. mix reads every source to its end, so a composition can be exported only once.
 * WavFile writes a placeholder header, appends samples, and rewrites the header with the data size
 * in finish. Its destructor deletes the file unless finish succeeded.
 */
#include "synthesis/AudioComposition.h"

#include "synthesis/M4aWriter.h"
#include "synthesis/WaveWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace synthesis {
namespace {

// Frames summed per block. This is also the size of each scratch buffer in mix and the largest
// frame count handed to a sink.
constexpr int kBlockFrames = 4096;

// A WAV file written block by block; its header learns the length at the
// end. A file that is not finished is removed.
class WavFile {
 public:
  explicit WavFile(std::string path) : path_(std::move(path)), file_(std::fopen(path_.c_str(), "wb")) {
    // The real sizes come in finish().
    if (file_ && !writeWaveHeader(file_.get(), 0)) file_.reset();
  }
  // Runs on every early return of exportWav, so a partly written file never stays behind.
  ~WavFile() {
    if (finished_) return;
    file_.reset();
    std::remove(path_.c_str());
  }
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;

  bool isOpen() const { return file_ != nullptr; }

  std::optional<AudioError> write(const float* left, const float* right, int frames) {
    samples_.resize(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
      samples_[2 * static_cast<size_t>(i)] = toSample(left[i]);
      samples_[2 * static_cast<size_t>(i) + 1] = toSample(right[i]);
    }
    const uint64_t bytes = samples_.size() * sizeof(int16_t);
    // The data and the header must fit WAV's 32-bit size fields, so the limit is checked before
    // the block is written. At 4 bytes per stereo frame, 44100 frames a second make 176400 bytes a
    // second, which caps a mix near 24347 s.
    if (dataBytes_ + bytes > std::numeric_limits<uint32_t>::max() - kWaveHeaderSize) {
      return AudioError{0, "the mix is too long for a WAV file"};
    }
    if (std::fwrite(samples_.data(), sizeof(int16_t), samples_.size(), file_.get()) != samples_.size()) {
      return AudioError{0, "cannot write " + path_};
    }
    dataBytes_ += bytes;
    return std::nullopt;
  }

  std::optional<AudioError> finish() {
    // release hands the FILE to fclose so the Closer does not close it again. finished_ is set
    // only when seek, header and close all succeed.
    if (std::fseek(file_.get(), 0, SEEK_SET) != 0 ||
        !writeWaveHeader(file_.get(), static_cast<uint32_t>(dataBytes_)) ||
        std::fclose(file_.release()) != 0) {
      return AudioError{0, "cannot write " + path_};
    }
    finished_ = true;
    return std::nullopt;
  }

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  static int16_t toSample(float value) {
    // Clamping before scaling stops sums of several tracks above full scale from wrapping around.
    // 1.0 becomes 32767 and -1.0 becomes -32767.
    return static_cast<int16_t>(std::lrint(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
  }

  std::string path_;
  std::unique_ptr<std::FILE, Closer> file_;
  std::vector<int16_t> samples_;
  uint64_t dataBytes_ = 0;
  bool finished_ = false;
};

}  // namespace

std::optional<AudioError> AudioComposition::addTrack(const std::string& path, double startSeconds,
                                                     double durationSeconds) {
  // The negated comparisons also reject NaN, which fails every comparison.
  if (!(durationSeconds > 0) || !(startSeconds >= 0)) {
    return AudioError{0, "empty or negative span of " + path};
  }
  // Seconds are rounded to whole frames at the mix rate; for example 2.5 s gives 110250 frames.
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
  // A read error or a writer error stops the mix and is returned. The writer is destroyed on that
  // return, and an unfinished M4A goes with it.
  if (auto failure = mix([&writer](const float* left, const float* right, int frames) {
        return writer.write(left, right, frames);
      })) {
    return failure;
  }
  return writer.finish();
}

std::optional<AudioError> AudioComposition::exportWav(const std::string& outputPath) {
  if (tracks_.empty()) return AudioError{0, "nothing to export"};
  WavFile file(outputPath);
  if (!file.isOpen()) return AudioError{0, "cannot create " + outputPath};
  if (auto failure = mix([&file](const float* left, const float* right, int frames) {
        return file.write(left, right, frames);
      })) {
    return failure;
  }
  return file.finish();
}

std::optional<AudioError> AudioComposition::mix(const BlockSink& sink) {
  std::vector<float> mixLeft(kBlockFrames), mixRight(kBlockFrames);
  std::vector<float> trackLeft(kBlockFrames), trackRight(kBlockFrames);
  // Marks sources that reported their end, so they are not read again in later blocks.
  std::vector<bool> ended(tracks_.size(), false);
  while (true) {
    std::fill(mixLeft.begin(), mixLeft.end(), 0.0f);
    std::fill(mixRight.begin(), mixRight.end(), 0.0f);
    int blockFrames = 0;
    for (size_t t = 0; t < tracks_.size(); ++t) {
      if (ended[t]) continue;
      // A source may deliver a short block before its end; fill the whole block.
      int filled = 0;
      // A zero count marks the track as ended. Frames already filled in this block are still added
      // to the mix.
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
      // Only the filled frames are added, so a track that ended mid-block adds silence after its
      // end.
      for (int i = 0; i < filled; ++i) {
        mixLeft[i] += trackLeft[i];
        mixRight[i] += trackRight[i];
      }
      // The block is as long as its longest track. For example, tracks giving 4096 and 1000 frames
      // make a 4096-frame block whose last 3096 frames hold only the first track.
      blockFrames = std::max(blockFrames, filled);
    }
    // The mix ends when no track delivered a frame. The zeroing at the top of the loop keeps
    // frames past a short track silent.
    if (blockFrames == 0) break;
    if (auto failure = sink(mixLeft.data(), mixRight.data(), blockFrames)) return failure;
  }
  return std::nullopt;
}

}  // namespace synthesis
