#include "synthesis/ffmpeg/FfmpegCodecs.h"

// Built with hidden visibility: this is the only symbol the module shows.
extern "C" __attribute__((visibility("default"))) const synthesis::AudioCodecs* tunora_audio_codecs(
    int version) {
  static const synthesis::ffmpeg::FfmpegCodecs codecs;
  return version == synthesis::kAudioCodecsVersion ? &codecs : nullptr;
}
