// Feeds arbitrary bytes to the notes file loaders, whole and as a range, and sings what loads with
// a tiny voice library: one recording of "la", a transition "a-l" and a breath.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ScratchFile.h"
#include "synthesis/engine/Engine.h"
#include "synthesis/engine/NoteRenderer.h"

namespace {

using fuzzing::ScratchFile;
using fuzzing::writeFile;

// Scores are loaded as songs of at most this many 10 ms frames, longer ones refused: the score's
// buffers and the singing cost time in proportion to the length, and a fifth of a second holds
// several notes of the test voice, enough for every rule of the driver.
constexpr int64_t kLongestFrames = 20;

// 3000 samples of a 220 Hz tone, then 1000 of the same as transition and 1000 as breath.
engine::VoiceLibraryPtr makeVoice(const ScratchFile& index, const ScratchFile& samples) {
  std::vector<int16_t> wave(5000);
  for (std::size_t k = 0; k < wave.size(); ++k) {
    wave[k] =
        static_cast<int16_t>(12000.0 * std::sin(2.0 * 3.14159265 * 220.0 * static_cast<double>(k) / 44100.0));
  }
  writeFile(samples.path, wave.data(), wave.size() * sizeof(int16_t));
  const std::string lines =
      "3\nla_1 0 6000 400 2400 220 0 0\na-l_1 6000 2000 0 1500 220 0 0\nbr_1 8000 2000 0 1800 0 0 0\n";
  writeFile(index.path, lines.data(), lines.size());
  return engine::engineCreateVoice(index.path, samples.path);
}

// Buffers and window tables are kept from one input to the next, as the program keeps them from
// one line to the next, so that each input pays for its own work only.
void sing(engine::SongScore& score, const engine::VoiceLibrary& voice) {
  static engine::RenderWorkspace workspace;
  engine::engineSetLyrics(&score, &voice, {"la", "br", "la", "zzz"}, nullptr);
  engine::synthesizeSong(score, workspace);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const ScratchFile index("inf.n");
  static const ScratchFile samples("voice.n");
  static const engine::VoiceLibraryPtr voice = makeVoice(index, samples);
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  engine::SongScore whole;
  if (engine::songLoadText(whole, text, kLongestFrames) == 1) sing(whole, *voice);
  engine::SongScore range;
  if (engine::songLoadRangeText(range, text, 1, 4, kLongestFrames) == 1) sing(range, *voice);
  return 0;
}
