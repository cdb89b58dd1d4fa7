#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "synthesis/engine/TextReader.h"

namespace engine {

// One recording of the voice library: a line of "inf.n". Copied by value when selected.
struct VoiceUnit {
  std::string unitName;  // index name cut at its first "_" (ba_1 and ba_2 are both "ba")
  int32_t byteOffset = 0;
  int32_t byteLength = 0;    // kept to the part of the range that lies inside "voice.n"
  int32_t consonantEnd = 0;  // sample where the vowel begins
  int32_t vowelEnd = 0;      // sample where the release begins
  float f0 = 0.0F;           // pitch of the recording in Hz
  int32_t reserved1 = 0;
  int32_t reserved2 = 0;
  int32_t sampleCount = 0;  // byteLength / 2
};

// A loaded voice library: the index in file order; samples stay on disk in "voice.n".
struct VoiceLibrary {
  std::string indexFilePath;
  std::string sampleFilePath;
  std::vector<VoiceUnit> units;
  int32_t unitCount = 0;
  int32_t unitsCutShort = 0;  // units whose byte range reaches past the end of "voice.n"
};

void engineFreeVoice(VoiceLibrary* voice);

struct VoiceLibraryDeleter {
  void operator()(VoiceLibrary* voice) const { engineFreeVoice(voice); }
};
using VoiceLibraryPtr = std::unique_ptr<VoiceLibrary, VoiceLibraryDeleter>;

// Loads "inf.n" and checks that "voice.n" opens. Empty when voiceLibraryLoadIndex does not answer 1
// or when a unit reaches past the end of "voice.n" (an empty or partly downloaded file would sing
// silence).
VoiceLibraryPtr engineCreateVoice(std::string_view indexPath, std::string_view samplePath);

// Answers 1 done; 0 a missing library or path; -1 "voice.n" cannot be opened; -2 "inf.n" cannot be
// opened; -3 no first line, or one announcing more than 100,000 units; -5 fewer usable unit lines
// than announced (a unit lasting a minute or more is not usable).
int32_t voiceLibraryLoadIndex(VoiceLibrary* library, std::string_view indexPath, std::string_view samplePath);
// The same with the text of "inf.n" already in memory (-2 is then never answered).
int32_t voiceLibraryLoadIndexText(VoiceLibrary* library, std::string_view indexText,
                                  std::string_view samplePath);

// Reads byteLength / 2 samples at byteOffset of "voice.n" into `samples` as int16 / 32767.0.
// Samples past the end of the file (or of the byte range) read as 0.
// Answers 1, -1 when "voice.n" cannot be opened, -2 when seeking to the offset fails.
int32_t readUnitSamples(const VoiceLibrary& library, int32_t byteOffset, int32_t byteLength,
                        std::span<float> samples);

// Reads units as readUnitSamples does, but keeps "voice.n" open from one read to the next, so that
// one synthesis opens it once. The file is opened again when a read names another library's file.
class UnitSampleReader {
 public:
  int32_t read(const VoiceLibrary& library, int32_t byteOffset, int32_t byteLength, std::span<float> samples);
  void close();

 private:
  FileHandle file_;
  std::string openPath_;
  std::vector<unsigned char> bytes_;
};

}  // namespace engine
