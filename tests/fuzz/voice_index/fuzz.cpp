// Feeds arbitrary bytes to the voice index loader as "inf.n" beside a small "voice.n", then reads
// every unit it accepted.
#include <cstdint>
#include <string_view>
#include <vector>

#include "ScratchFile.h"
#include "synthesis/engine/VoiceLibrary.h"

using fuzzing::ScratchFile;
using fuzzing::writeFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const ScratchFile voice("voice.n");
  static const bool samplesWritten = [] {
    const std::vector<uint8_t> samples(4096, 0x5A);
    writeFile(voice.path, samples.data(), samples.size());
    return true;
  }();
  (void)samplesWritten;
  // One reader for the whole run keeps "voice.n" open, as one synthesis does.
  static engine::UnitSampleReader reader;
  engine::VoiceLibrary library;
  const std::string_view index(reinterpret_cast<const char*>(data), size);
  if (engine::voiceLibraryLoadIndexText(&library, index, voice.path) != 1 || library.unitsCutShort > 0)
    return 0;
  std::vector<float> samples;
  for (const engine::VoiceUnit& unit : library.units) {
    samples.resize(static_cast<std::size_t>(unit.sampleCount));
    reader.read(library, unit.byteOffset, unit.byteLength, samples);
  }
  return 0;
}
