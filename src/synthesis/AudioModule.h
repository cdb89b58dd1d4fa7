#pragma once

#include "platform/LoadableModule.h"
#include "synthesis/AudioCodecs.h"
#include "synthesis/AudioError.h"

#include <string>
#include <variant>

namespace synthesis {

// The audio module (the FFmpeg-backed AudioCodecs), loaded once by absolute
// path. It stays loaded for the rest of the process: FFmpeg keeps state of
// its own, and nothing gains from unloading it.
class AudioModule {
 public:
  explicit AudioModule(std::string path);

  // The module installed with the program: it lies at the same place
  // relative to the program in the build tree and in an installation.
  static AudioModule& shared();

  // The module's codecs, loading it on the first call (other callers wait for
  // that load), or why it cannot be used. The answer is kept either way.
  std::variant<const AudioCodecs*, AudioError> codecs();

  // Starts loading the shared module on a worker thread, so that the first
  // mix need not wait for it.
  static void loadSharedInBackground();

  const std::string& path() const { return module_.path(); }

 private:
  platform::LoadableModule<AudioCodecs> module_;
};

}  // namespace synthesis
