#include "synthesis/engine/VoiceLibrary.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "synthesis/engine/TextReader.h"

namespace engine {
namespace {

// What a voice library can be: a recording holds one syllable, a transition or a breath, a second
// or two; none lasts a minute. Ten thousand pinyin syllables and transitions, each recorded a few
// times, stay far below the unit count.
constexpr int32_t kLongestRecordingBytes = 60 * 44100 * 2;
constexpr int32_t kMaxUnits = 100000;

// Size of a regular file; -1 when it is missing or not a regular file (a folder reads as nothing).
int64_t regularFileSize(std::string_view path) {
  std::error_code error;
  const std::filesystem::path file(path);
  if (!std::filesystem::is_regular_file(file, error)) return -1;
  const auto size = std::filesystem::file_size(file, error);
  return error ? -1 : static_cast<int64_t>(size);
}

// The unit of one index line; nullopt when its recording would last longer than any can.
std::optional<VoiceUnit> parseUnitLine(std::string_view line, int64_t sampleFileSize, bool& cutShort) {
  FieldCursor fields(line, ' ');
  VoiceUnit unit;
  const std::string_view name = fields.nextToken();
  unit.unitName = std::string(name.substr(0, name.find('_')));
  unit.byteOffset = parseInteger(fields.nextToken());
  unit.byteLength = parseInteger(fields.nextToken());
  unit.consonantEnd = parseInteger(fields.nextToken());
  unit.vowelEnd = parseInteger(fields.nextToken());
  unit.f0 = static_cast<float>(parseFraction(fields.nextToken()));
  unit.reserved1 = parseInteger(fields.nextToken());
  unit.reserved2 = parseInteger(fields.rest());
  if (unit.byteLength > kLongestRecordingBytes) return std::nullopt;
  // A byte range reaching past the end of "voice.n" keeps only what the file holds, so that a
  // broken index can neither read outside the file nor ask for a buffer larger than it.
  const int64_t available =
      (unit.byteOffset >= 0 && unit.byteOffset < sampleFileSize) ? sampleFileSize - unit.byteOffset : 0;
  const int32_t listed = unit.byteLength;
  unit.byteLength = static_cast<int32_t>(std::clamp<int64_t>(unit.byteLength, 0, available));
  cutShort = unit.byteLength != std::max(0, listed);
  unit.sampleCount = unit.byteLength / 2;
  return unit;
}

// Notes the sample file's path and answers its size; -1 when it is missing or cannot be opened.
int64_t openSampleFile(VoiceLibrary& library, std::string_view samplePath) {
  library.sampleFilePath = std::string(samplePath);
  const int64_t size = regularFileSize(samplePath);
  return size >= 0 && openForReading(samplePath) ? size : -1;
}

int32_t readIndex(VoiceLibrary& library, LineReader& index, int64_t sampleFileSize) {
  std::string line;
  if (!index.readTextLine(line)) return -3;
  const int32_t announced = std::max(0, parseInteger(line));
  if (announced > kMaxUnits) return -3;
  library.units.clear();
  library.unitsCutShort = 0;
  while (static_cast<int32_t>(library.units.size()) < announced) {
    if (!index.readTextLine(line)) return -5;
    bool cutShort = false;
    auto unit = parseUnitLine(line, sampleFileSize, cutShort);
    if (!unit) return -5;
    library.units.push_back(std::move(*unit));
    library.unitsCutShort += cutShort ? 1 : 0;
  }
  library.unitCount = announced;
  return 1;
}

}  // namespace

void engineFreeVoice(VoiceLibrary* voice) { delete voice; }

VoiceLibraryPtr engineCreateVoice(std::string_view indexPath, std::string_view samplePath) {
  VoiceLibraryPtr library(new VoiceLibrary);
  if (voiceLibraryLoadIndex(library.get(), indexPath, samplePath) != 1 || library->unitsCutShort > 0) {
    return nullptr;
  }
  return library;
}

int32_t voiceLibraryLoadIndex(VoiceLibrary* library, std::string_view indexPath,
                              std::string_view samplePath) {
  if (library == nullptr || indexPath.empty() || samplePath.empty()) return 0;
  library->indexFilePath = std::string(indexPath);
  const int64_t sampleFileSize = openSampleFile(*library, samplePath);
  if (sampleFileSize < 0) return -1;
  LineReader index(indexPath);
  if (!index.isOpen()) return -2;
  return readIndex(*library, index, sampleFileSize);
}

int32_t voiceLibraryLoadIndexText(VoiceLibrary* library, std::string_view indexText,
                                  std::string_view samplePath) {
  if (library == nullptr || samplePath.empty()) return 0;
  library->indexFilePath.clear();
  const int64_t sampleFileSize = openSampleFile(*library, samplePath);
  if (sampleFileSize < 0) return -1;
  LineReader index(TextInMemory{indexText});
  return readIndex(*library, index, sampleFileSize);
}

int32_t readUnitSamples(const VoiceLibrary& library, int32_t byteOffset, int32_t byteLength,
                        std::span<float> samples) {
  UnitSampleReader reader;
  return reader.read(library, byteOffset, byteLength, samples);
}

int32_t UnitSampleReader::read(const VoiceLibrary& library, int32_t byteOffset, int32_t byteLength,
                               std::span<float> samples) {
  if (!file_ || openPath_ != library.sampleFilePath) {
    file_ = openForReading(library.sampleFilePath);
    openPath_ = library.sampleFilePath;
  }
  if (!file_) {
    std::fill(samples.begin(), samples.end(), 0.0F);
    return -1;
  }
  if (byteOffset < 0 || std::fseek(file_.get(), byteOffset, SEEK_SET) != 0) {
    std::fill(samples.begin(), samples.end(), 0.0F);
    return -2;
  }
  const std::size_t wanted =
      std::min<std::size_t>(samples.size(), static_cast<std::size_t>(std::max(0, byteLength / 2)));
  bytes_.resize(wanted * 2);
  const std::size_t read = std::fread(bytes_.data(), 2, wanted, file_.get());
  for (std::size_t k = 0; k < read; ++k) {
    const auto value = static_cast<int16_t>(static_cast<uint16_t>(bytes_[2 * k] | (bytes_[2 * k + 1] << 8)));
    samples[k] = static_cast<float>(value / 32767.0);
  }
  // What the file does not hold reads as silence.
  std::fill(samples.begin() + static_cast<std::ptrdiff_t>(read), samples.end(), 0.0F);
  return 1;
}

void UnitSampleReader::close() {
  file_.reset();
  openPath_.clear();
}

}  // namespace engine
