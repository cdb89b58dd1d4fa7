#include "synthesis/AudioModule.h"

#include "platform/Dispatch.h"

#include <dlfcn.h>

#include <filesystem>
#include <utility>

namespace synthesis {
namespace {

// The installed module's path: the program's own folder and the relative
// place the build gives, never a path from the environment or the user.
std::string installedModulePath() {
  std::error_code failed;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed) return {};
  return (program.parent_path() / TUNORA_AUDIO_MODULE_FROM_PROGRAM).lexically_normal().string();
}

std::string loaderError() {
  const char* text = dlerror();
  return text != nullptr ? text : "unknown error";
}

// Calls `call` with the shared module's codecs, or answers why there are none.
template <class Result, class Call>
Result withCodecs(Call call) {
  auto codecs = AudioModule::shared().codecs();
  if (auto* failure = std::get_if<AudioError>(&codecs)) return *failure;
  return call(*std::get<const AudioCodecs*>(codecs));
}

}  // namespace

AudioModule::AudioModule(std::string path) : path_(std::move(path)) {}

AudioModule& AudioModule::shared() {
  static AudioModule module(installedModulePath());
  return module;
}

std::variant<const AudioCodecs*, AudioError> AudioModule::codecs() {
  std::call_once(loadOnce_, [this] { codecs_ = load(); });
  return codecs_;
}

void AudioModule::loadSharedInBackground() {
  platform::dispatchGlobal([] { shared().codecs(); });
}

std::variant<const AudioCodecs*, AudioError> AudioModule::load() const {
  const std::string module = "the audio module " + path_;
  if (!std::filesystem::path(path_).is_absolute()) {
    return AudioError{0, "the audio module has no absolute path: \"" + path_ + "\""};
  }
  void* handle = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return AudioError{0, "cannot load " + module + ": " + loaderError()};
  const auto entry = reinterpret_cast<decltype(&tunora_audio_codecs)>(dlsym(handle, kAudioModuleEntryName));
  const AudioCodecs* codecs = entry != nullptr ? entry(kAudioCodecsVersion) : nullptr;
  if (codecs == nullptr) {
    dlclose(handle);
    return AudioError{0, entry == nullptr ? module + " lacks " + kAudioModuleEntryName
                                          : module + " belongs to another build of the program"};
  }
  // The handle stays open for the rest of the process.
  return codecs;
}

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
