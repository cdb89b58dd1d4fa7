/*
 * Gives the audio layer a single process-wide AudioModule and routes the factory functions through
 * it. probeAudioFile, AudioSource::open and M4aWriter::create each fetch the codecs first, and
 * return the loader's reason as an AudioError when the codecs are unavailable.
 */
#include "synthesis/AudioModule.h"

#include <utility>

namespace synthesis {
namespace {

// Calls `call` with the shared module's codecs, or answers why there are none.
template <class Result, class Call>
Result withCodecs(Call call) {
  // Every factory call goes through the shared instance, so whichever call comes first starts the
  // load.
  auto codecs = AudioModule::shared().codecs();
  if (auto* failure = std::get_if<AudioError>(&codecs)) return *failure;
  return call(*std::get<const AudioCodecs*>(codecs));
}

}  // namespace

AudioModule::AudioModule(std::string path)
    : module_("the audio module", std::move(path), kAudioModuleEntryName, kAudioCodecsVersion) {}

AudioModule& AudioModule::shared() {
  // A function-local static is built on the first call. C++ runs that initialization once even
  // with concurrent callers, and the instance lasts until the process exits.
  static AudioModule module(platform::modulePathBesideProgram(TUNORA_AUDIO_MODULE_FROM_PROGRAM));
  return module;
}

std::variant<const AudioCodecs*, AudioError> AudioModule::codecs() {
  auto codecs = module_.interface();
  // The loader's string reason becomes an AudioError with code 0, which LirraError::fromAudio maps
  // to kExportFailed under the tunora domain.
  if (auto* failure = std::get_if<std::string>(&codecs)) return AudioError{0, std::move(*failure)};
  return std::get<const AudioCodecs*>(codecs);
}

void AudioModule::loadSharedInBackground() { shared().module_.loadInBackground(); }

std::variant<AudioFileInfo, AudioError> probeAudioFile(const std::string& path) {
  return withCodecs<std::variant<AudioFileInfo, AudioError>>(
      [&](const AudioCodecs& codecs) { return codecs.probe(path); });
}

std::variant<std::unique_ptr<AudioSource>, AudioError> AudioSource::open(const std::string& path,
                                                                         double startSeconds,
                                                                         int64_t frameLimit) {
  return withCodecs<std::variant<std::unique_ptr<AudioSource>, AudioError>>(
      [&](const AudioCodecs& codecs) { return codecs.openSource(path, startSeconds, frameLimit); });
}

std::variant<std::unique_ptr<M4aWriter>, AudioError> M4aWriter::create(const std::string& path) {
  return withCodecs<std::variant<std::unique_ptr<M4aWriter>, AudioError>>(
      [&](const AudioCodecs& codecs) { return codecs.createM4aWriter(path); });
}

}  // namespace synthesis
