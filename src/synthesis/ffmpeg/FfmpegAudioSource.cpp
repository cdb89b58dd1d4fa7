/*
 * Opens one file's best audio stream and decodes it to stereo planar float at kMixSampleRate,
 * passing through a resampler into a fifo. openSource opens the input, builds the source, checks
 * its allocations, opens the decoder, records the start time and frame limit, and then seeks. Each
 * read calls decodeMore until the fifo holds enough frames. decodeMore receives frames, feeds
 * packets and drains the decoder at end of file. convert resamples each frame and drops the frames
 * that come before the start time. The flags positioned, flushing and finished, together with
 * pendingDrop and framesLeft, carry this state from one read to the next.
 */
#include "synthesis/ffmpeg/FfmpegCodecs.h"
#include "synthesis/ffmpeg/FfmpegSupport.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace synthesis::ffmpeg {
namespace {

constexpr AVSampleFormat kMixFormat = AV_SAMPLE_FMT_FLTP;

// A missing start time counts as 0. With a time base of 1/44100, a start of 0 and a timestamp of
// 88200, the result is 2.0 s.
double streamSeconds(const AVStream* stream, int64_t timestamp) {
  const int64_t origin = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
  return static_cast<double>(timestamp - origin) * av_q2d(stream->time_base);
}

// Decodes the best audio stream of one file, through a fifo in the mix
// format. FfmpegCodecs::openSource sets it up.
class FfmpegAudioSource final : public AudioSource {
 public:
  explicit FfmpegAudioSource(AudioInput opened) : input(std::move(opened)) {}

  std::variant<int, AudioError> read(float* left, float* right, int frames) override {
    // framesLeft caps the total across all reads. Asking for 1024 frames with 300 left gives 300,
    // and once the cap reaches 0 a read answers 0 without decoding anything.
    const int wanted = static_cast<int>(std::min<int64_t>(frames, framesLeft));
    while (av_audio_fifo_size(fifo.get()) < wanted && !finished) {
      if (auto failure = decodeMore()) return *failure;
    }
    // After finished is set the fifo may hold less than wanted, so the short count is returned; a
    // return of 0 means the stream is over.
    const int count = std::min(wanted, av_audio_fifo_size(fifo.get()));
    if (count <= 0) return 0;
    void* out[2] = {left, right};
    av_audio_fifo_read(fifo.get(), out, count);
    framesLeft -= count;
    return count;
  }

  AudioInput input;
  CodecPtr decoder;
  ResamplerPtr resampler;
  PacketPtr packet{av_packet_alloc()};
  FramePtr frame{av_frame_alloc()};
  // 4096 frames is only the initial size, because av_audio_fifo_write grows the fifo when needed.
  FifoPtr fifo{av_audio_fifo_alloc(kMixFormat, 2, 4096)};
  std::vector<float> convertedLeft, convertedRight;
  double startSeconds = 0;
  int64_t framesLeft = 0;
  int64_t pendingDrop = 0;  // frames before the start time still to drop
  bool positioned = false;  // the frames before the start time are dropped
  bool flushing = false;    // the file is read to its end; draining the decoder
  bool finished = false;

  std::optional<AudioError> openDecoder(const std::string& path) {
    const AVStream* stream = input.format->streams[input.stream];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return AudioError{AVERROR_DECODER_NOT_FOUND, "no decoder for the audio of " + path};
    decoder.reset(avcodec_alloc_context3(codec));
    if (int code = avcodec_parameters_to_context(decoder.get(), stream->codecpar); code < 0) {
      return error(code, "cannot set up the decoder for " + path);
    }
    decoder->pkt_timebase = stream->time_base;
    if (int code = avcodec_open2(decoder.get(), codec, nullptr); code < 0) {
      return error(code, "cannot open the decoder for " + path);
    }
    // The resampler needs a real channel order, so an unspecified layout is replaced by the
    // default layout for the same channel count.
    if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
      const int channels = decoder->ch_layout.nb_channels;
      av_channel_layout_uninit(&decoder->ch_layout);
      av_channel_layout_default(&decoder->ch_layout, channels);
    }
    AVChannelLayout stereo;
    av_channel_layout_default(&stereo, 2);
    SwrContext* raw = nullptr;
    if (int code = swr_alloc_set_opts2(&raw, &stereo, kMixFormat, kMixSampleRate, &decoder->ch_layout,
                                       decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
        code < 0) {
      return error(code, "cannot convert the audio of " + path);
    }
    // The context is owned before swr_init, so it is freed through resampler even if init fails.
    resampler.reset(raw);
    if (int code = swr_init(raw); code < 0) return error(code, "cannot convert the audio of " + path);
    return std::nullopt;
  }

  void seek() {
    // A start of zero or less does no seek, and decoding begins at the top of the file.
    if (startSeconds <= 0) return;
    const AVStream* stream = input.format->streams[input.stream];
    const int64_t origin = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    // A start of 1.5 s becomes 1500000 AV_TIME_BASE units, which rescale to 66150 in a 1/44100
    // time base before origin is added. A backward seek lands at or before the target, and convert
    // trims the surplus.
    const int64_t target = origin + av_rescale_q(std::llround(startSeconds * AV_TIME_BASE),
                                                 AVRational{1, AV_TIME_BASE}, stream->time_base);
    // A failed seek leaves the file at its start; the frames before the start
    // time are then decoded and dropped.
    av_seek_frame(input.format.get(), input.stream, target, AVSEEK_FLAG_BACKWARD);
  }

  // Resamples `source` (or drains the resampler when null) into the fifo.
  std::optional<AudioError> convert(const AVFrame* source) {
    const int inputFrames = source ? source->nb_samples : 0;
    // This is an upper bound that counts samples buffered in the resampler; a null source asks
    // only for that buffered tail.
    const int capacity = swr_get_out_samples(resampler.get(), inputFrames);
    if (capacity <= 0) return std::nullopt;
    convertedLeft.resize(capacity);
    convertedRight.resize(capacity);
    uint8_t* out[2] = {reinterpret_cast<uint8_t*>(convertedLeft.data()),
                       reinterpret_cast<uint8_t*>(convertedRight.data())};
    const int converted =
        swr_convert(resampler.get(), out, capacity,
                    source ? const_cast<const uint8_t**>(source->extended_data) : nullptr, inputFrames);
    if (converted < 0) return error(converted, "cannot convert audio");
    int64_t drop = 0;
    // Only the first frame after opening sets the drop. A frame stamped 1.2 s with a start of 1.5
    // s drops 0.3 × kMixSampleRate frames, and a missing timestamp counts as 0 s.
    if (!positioned && source) {
      positioned = true;
      const int64_t pts = source->best_effort_timestamp;
      const double at = pts == AV_NOPTS_VALUE ? 0 : streamSeconds(input.format->streams[input.stream], pts);
      drop = std::max<int64_t>(0, std::llround((startSeconds - at) * kMixSampleRate));
    }
    if (av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(out), converted) < converted) {
      return AudioError{AVERROR(ENOMEM), "out of memory while decoding"};
    }
    // Whatever the fifo cannot cover yet stays in pendingDrop and is drained from later frames.
    pendingDrop += drop;
    const int dropped = static_cast<int>(std::min<int64_t>(pendingDrop, av_audio_fifo_size(fifo.get())));
    av_audio_fifo_drain(fifo.get(), dropped);
    pendingDrop -= dropped;
    return std::nullopt;
  }
  // Decodes until the fifo has grown or the file is done.
  std::optional<AudioError> decodeMore() {
    while (true) {
      // Frames the decoder already holds are taken before any new packet is fed to it.
      int code = avcodec_receive_frame(decoder.get(), frame.get());
      if (code == 0) {
        auto failure = convert(frame.get());
        av_frame_unref(frame.get());
        // The loop returns after one frame so that read can check the fifo size again.
        return failure;
      }
      if (code == AVERROR_EOF) {
        finished = true;
        // The decoder is empty after flushing, so the resampler's buffered tail is pushed out.
        return convert(nullptr);
      }
      if (code != AVERROR(EAGAIN)) return error(code, "cannot decode audio");
      // An EAGAIN while flushing means the decoder has nothing left, and it is treated as the end.
      if (flushing) {
        finished = true;
        return std::nullopt;
      }
      code = av_read_frame(input.format.get(), packet.get());
      if (code == AVERROR_EOF) {
        flushing = true;
        // A null packet starts draining, and continue goes back to collect the remaining frames
        // until EOF.
        avcodec_send_packet(decoder.get(), nullptr);
        continue;
      }
      if (code < 0) return error(code, "cannot read audio");
      if (packet->stream_index == input.stream) {
        code = avcodec_send_packet(decoder.get(), packet.get());
        // A damaged packet is skipped, as players do.
        if (code < 0 && code != AVERROR_INVALIDDATA) {
          av_packet_unref(packet.get());
          return error(code, "cannot decode audio");
        }
      }
      // Packets from other streams are discarded, and every packet is unreferenced so the same one
      // can be reused.
      av_packet_unref(packet.get());
    }
  }
};

}  // namespace

std::variant<AudioFileInfo, AudioError> FfmpegCodecs::probe(const std::string& path) const {
  auto opened = openAudioInput(path);
  if (auto* failure = std::get_if<AudioError>(&opened)) return *failure;
  const auto& input = std::get<AudioInput>(opened);
  const AVStream* stream = input.format->streams[input.stream];
  AudioFileInfo info;
  info.codec = avcodec_get_name(stream->codecpar->codec_id);
  info.sampleRate = stream->codecpar->sample_rate;
  info.channels = stream->codecpar->ch_layout.nb_channels;
  // The stream's own duration is used first; otherwise the container's duration in AV_TIME_BASE
  // units. If neither is known, duration keeps its default.
  if (stream->duration != AV_NOPTS_VALUE) {
    info.duration = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
  } else if (input.format->duration != AV_NOPTS_VALUE) {
    info.duration = static_cast<double>(input.format->duration) / AV_TIME_BASE;
  }
  return info;
}

std::variant<std::unique_ptr<AudioSource>, AudioError> FfmpegCodecs::openSource(const std::string& path,
                                                                                double startSeconds,
                                                                                int64_t frameLimit) const {
  auto opened = openAudioInput(path);
  if (auto* failure = std::get_if<AudioError>(&opened)) return *failure;
  auto source = std::make_unique<FfmpegAudioSource>(std::move(std::get<AudioInput>(opened)));
  // The member initializers cannot report a failed allocation, so the packet, frame and fifo are
  // checked here.
  if (!source->packet || !source->frame || !source->fifo) return AudioError{AVERROR(ENOMEM), "out of memory"};
  if (auto failure = source->openDecoder(path)) return *failure;
  // Both values are set before seek() because seek and convert read startSeconds. A negative limit
  // becomes 0, which makes every read answer 0.
  source->startSeconds = std::max(0.0, startSeconds);
  source->framesLeft = std::max<int64_t>(0, frameLimit);
  source->seek();
  return source;
}

}  // namespace synthesis::ffmpeg
