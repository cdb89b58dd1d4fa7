// Feeds arbitrary bytes to the voice index loader as "inf.n" beside a small "voice.n", then reads
// every unit it accepted.
#include <cstdint>
#include <vector>

#include "ScratchFile.h"
#include "synthesis/engine/VoiceLibrary.h"

using fuzzing::ScratchFile;
using fuzzing::writeFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const ScratchFile index("inf.n");
  static const ScratchFile voice("voice.n");
  static const bool samplesWritten = [] {
    const std::vector<uint8_t> samples(4096, 0x5A);
    writeFile(voice.path, samples.data(), samples.size());
    return true;
  }();
  (void)samplesWritten;
  writeFile(index.path, data, size);
  const engine::VoiceLibraryPtr library = engine::engineCreateVoice(index.path, voice.path);
  if (library == nullptr) return 0;
  for (const engine::VoiceUnit& unit : library->units) {
    std::vector<float> samples(static_cast<std::size_t>(unit.sampleCount));
    engine::readUnitSamples(*library, unit.byteOffset, unit.byteLength, samples);
  }
  return 0;
}
