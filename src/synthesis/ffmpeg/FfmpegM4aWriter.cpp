/*
 * Encodes stereo planar float audio to AAC and muxes it into an M4A file. createM4aWriter builds a
 * writer and runs open, which sets up the muxer, encoder and output file and writes the header;
 * the caller then calls write any number of times and finish once. write buffers samples in a FIFO
 * and encodes whole encoder frames, and finish encodes the short remainder, drains the encoder and
 * writes the trailer. A writer destroyed before finish succeeds deletes the file it created.
 */
#include "synthesis/ffmpeg/FfmpegCodecs.h"
#include "synthesis/ffmpeg/FfmpegSupport.h"

#include <cstdio>

namespace synthesis::ffmpeg {
namespace {

// AAC target bit rate in bits per second.
constexpr int64_t kBitRate = 128000;

// Closes the file handle only if avio_open got that far, then frees the output context.
struct OutputDeleter {
  void operator()(AVFormatContext* context) const {
    if (context->pb) avio_closep(&context->pb);
    avformat_free_context(context);
  }
};

// The AAC encoder and the "ipod" (M4A) muxer behind one writer.
// FfmpegCodecs::createM4aWriter sets it up.
class FfmpegM4aWriter final : public M4aWriter {
 public:
  std::optional<AudioError> write(const float* left, const float* right, int frames) override {
    // The FIFO takes one pointer per plane and only reads from them here.
    void* planes[2] = {const_cast<float*>(left), const_cast<float*>(right)};
    if (av_audio_fifo_write(fifo.get(), planes, frames) < frames) {
      return AudioError{AVERROR(ENOMEM), "out of memory while encoding"};
    }
    const int frameSize = encoder->frame_size;
    // With a frame_size of 1024 and 2500 buffered samples, two frames are encoded and 452 samples
    // wait for the next call or for finish.
    while (av_audio_fifo_size(fifo.get()) >= frameSize) {
      if (auto failure = encodeFromFifo(frameSize)) return failure;
    }
    return std::nullopt;
  }

  std::optional<AudioError> finish() override {
    // The AAC encoder takes a short last frame.
    if (const int rest = av_audio_fifo_size(fifo.get()); rest > 0) {
      if (auto failure = encodeFromFifo(rest)) return failure;
    }
    // A null frame puts the encoder into draining, so it hands out its delayed packets.
    if (auto failure = encode(nullptr)) return failure;
    if (int code = av_write_trailer(output.get()); code < 0) {
      return error(code, "cannot complete the M4A file");
    }
    completed = true;
    return std::nullopt;
  }

  std::unique_ptr<AVFormatContext, OutputDeleter> output;
  CodecPtr encoder;
  FifoPtr fifo;
  FramePtr frame{av_frame_alloc()};
  PacketPtr packet{av_packet_alloc()};
  AVStream* stream = nullptr;
  // Presentation time of the next frame counted in samples, since the time base is one over the
  // sample rate.
  int64_t nextPts = 0;
  std::string createdPath;  // set once the file exists
  bool completed = false;

  // A file that was not completed is of no use to anyone.
  ~FfmpegM4aWriter() override {
    if (!createdPath.empty() && !completed) std::remove(createdPath.c_str());
  }

  std::optional<AudioError> open(const std::string& path) {
    keepLogQuiet();
    AVFormatContext* raw = nullptr;
    if (int code = avformat_alloc_output_context2(&raw, nullptr, "ipod", path.c_str()); code < 0) {
      return error(code, "cannot create " + path);
    }
    output.reset(raw);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) return AudioError{AVERROR_ENCODER_NOT_FOUND, "no AAC encoder"};
    encoder.reset(avcodec_alloc_context3(codec));
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder->sample_rate = kMixSampleRate;
    encoder->bit_rate = kBitRate;
    encoder->time_base = AVRational{1, kMixSampleRate};
    av_channel_layout_default(&encoder->ch_layout, 2);
    // Muxers with this flag expect the codec setup data in the stream header rather than in the
    // packets.
    if (output->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int code = avcodec_open2(encoder.get(), codec, nullptr); code < 0) {
      return error(code, "cannot open the AAC encoder");
    }
    stream = avformat_new_stream(raw, nullptr);
    if (!stream) return AudioError{AVERROR(ENOMEM), "out of memory"};
    stream->time_base = encoder->time_base;
    // Done after avcodec_open2 so the stream gets the opened encoder's parameters and setup data.
    if (int code = avcodec_parameters_from_context(stream->codecpar, encoder.get()); code < 0) {
      return error(code, "cannot set up " + path);
    }
    if (int code = avio_open(&raw->pb, path.c_str(), AVIO_FLAG_WRITE); code < 0) {
      return error(code, "cannot create " + path);
    }
    // Set right after the file is created, so every later failure leaves a file the destructor
    // removes.
    createdPath = path;
    if (int code = avformat_write_header(raw, nullptr); code < 0) {
      return error(code, "cannot write " + path);
    }
    // Starts with room for two encoder frames; av_audio_fifo_write grows it when more arrives.
    fifo.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 2, encoder->frame_size * 2));
    if (!fifo || !frame || !packet) return AudioError{AVERROR(ENOMEM), "out of memory"};
    return std::nullopt;
  }

  // Sends one frame (or the end of the stream when null) and writes every
  // packet the encoder has ready.
  std::optional<AudioError> encode(AVFrame* input) {
    if (int code = avcodec_send_frame(encoder.get(), input); code < 0) {
      return error(code, "cannot encode AAC");
    }
    while (true) {
      int code = avcodec_receive_packet(encoder.get(), packet.get());
      if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return std::nullopt;
      if (code < 0) return error(code, "cannot encode AAC");
      // avformat_write_header may change the stream's time base, so timestamps move from sample
      // units to it.
      av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
      packet->stream_index = stream->index;
      code = av_interleaved_write_frame(output.get(), packet.get());
      if (code < 0) return error(code, "cannot write the M4A file");
    }
  }

  std::optional<AudioError> encodeFromFifo(int frames) {
    // Drops the previous frame's buffers so a fresh buffer is allocated for each encoded frame.
    av_frame_unref(frame.get());
    frame->nb_samples = frames;
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = kMixSampleRate;
    av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
    if (int code = av_frame_get_buffer(frame.get(), 0); code < 0) return error(code, "out of memory");
    av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(frame->data), frames);
    frame->pts = nextPts;
    nextPts += frames;
    return encode(frame.get());
  }
};

}  // namespace

std::variant<std::unique_ptr<M4aWriter>, AudioError> FfmpegCodecs::createM4aWriter(
    const std::string& path) const {
  auto writer = std::make_unique<FfmpegM4aWriter>();
  // On failure the half-built writer is destroyed here, deleting any file it had created.
  if (auto failure = writer->open(path)) return *failure;
  return writer;
}

}  // namespace synthesis::ffmpeg
