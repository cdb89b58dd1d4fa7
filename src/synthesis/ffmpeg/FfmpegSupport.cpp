/*
 * Helpers for the audio module: a log level chosen once per process, error text built from FFmpeg
 * codes, and opening a file to pick its best audio stream.
 */
#include "synthesis/ffmpeg/FfmpegSupport.h"

#include <cstdlib>
#include <mutex>

namespace synthesis::ffmpeg {

void keepLogQuiet() {
  static std::once_flag once;
  std::call_once(once, [] {
    const char* asked = std::getenv("TUNORA_FFMPEG_LOG");
    // Read once, so changing the variable later has no effect.
    av_log_set_level(asked != nullptr && *asked != '\0' ? AV_LOG_INFO : AV_LOG_QUIET);
  });
}

AudioError error(int code, const std::string& what) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return AudioError{code, what + ": " + text};
}

std::variant<AudioInput, AudioError> openAudioInput(const std::string& path) {
  keepLogQuiet();
  AVFormatContext* raw = nullptr;
  if (int code = avformat_open_input(&raw, path.c_str(), nullptr, nullptr); code < 0) {
    return error(code, "cannot open " + path);
  }
  // Built before the stream lookup so its InputPtr closes the context on the failure returns
  // below.
  AudioInput input{InputPtr(raw), -1};
  if (int code = avformat_find_stream_info(raw, nullptr); code < 0) {
    return error(code, "cannot read the streams of " + path);
  }
  input.stream = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (input.stream < 0) return error(input.stream, "no audio in " + path);
  return input;
}

}  // namespace synthesis::ffmpeg
