// Feeds arbitrary bytes to the notes file loaders, whole and as a range, and sings what loads with
// a voice library that has no recordings (every syllable becomes a pause).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "synthesis/engine/Engine.h"

namespace {

// The notes file of this process under /tmp, removed at exit.
struct ScratchFile {
  ScratchFile() : path("/tmp/tunora-fuzz-" + std::to_string(::getpid()) + "-notes.txt") {}
  ~ScratchFile() { std::remove(path.c_str()); }
  std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const ScratchFile scratch;
  const std::string& path = scratch.path;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  const engine::VoiceLibrary voice;
  const auto sing = [&voice](engine::SongScore* score) {
    if (score == nullptr) return;
    engine::engineSetLyrics(score, &voice, {"la", "zhang", "-"}, nullptr);
    engine::engineSynthesize(score);
  };
  sing(engine::engineLoadSong(path).get());
  sing(engine::engineLoadSongRange(path, 1, 4).get());
  return 0;
}
