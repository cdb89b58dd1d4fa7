#pragma once

// FFmpeg handles owned by std::unique_ptr, and error text. Included only by
// the .cpp files of the audio module, so its types never reach other headers.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

#include "synthesis/AudioError.h"

#include <memory>
#include <string>
#include <variant>

namespace synthesis::ffmpeg {

struct InputDeleter {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecDeleter {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct ResamplerDeleter {
  void operator()(SwrContext* context) const { swr_free(&context); }
};
struct PacketDeleter {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct FifoDeleter {
  void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};

using InputPtr = std::unique_ptr<AVFormatContext, InputDeleter>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using FifoPtr = std::unique_ptr<AVAudioFifo, FifoDeleter>;

// FFmpeg reports through our errors; its own log would only add noise to
// the app's output, so it stays silent unless the environment variable
// TUNORA_FFMPEG_LOG is set (not empty). Called before any FFmpeg work.
void keepLogQuiet();

// `what` followed by FFmpeg's text for `code`.
AudioError error(int code, const std::string& what);

struct AudioInput {
  InputPtr format;
  int stream = -1;
};

// Opens `path` and finds its best audio stream.
std::variant<AudioInput, AudioError> openAudioInput(const std::string& path);

}  // namespace synthesis::ffmpeg
