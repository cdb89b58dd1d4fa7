#include "synthesis/engine/SongScore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "synthesis/engine/Numeric.h"
#include "synthesis/engine/TextReader.h"

namespace engine {
namespace {

// What a song can be, so that no number of a notes file makes the engine ask for more memory than
// a real song needs: at most kLongestSongFrames long (20 minutes: a sample buffer of 106 MB, spans
// of about 250 MB each for its longest possible note) with at most one note per 10 ms frame.
constexpr int64_t kMaxNotes = kLongestSongFrames;
// The overlap and consonant values scale a recorded consonant (50 keeps it as recorded); beyond 100,
// twice its length, they make no sense, and an overlap of 1e30 asked for an 8 GiB span.
constexpr double kMaxScaleValue = 100.0;
constexpr int64_t kClosingTicks = 10;  // the closing rest
constexpr std::size_t kListLength = 100;

using NoteList = std::array<int32_t, kListLength>;

struct NoteLine {
  std::string placeholder;
  int64_t start = 0;  // ticks
  int64_t length = 0;
  int32_t row = 0;
  double overlapValue = 0.0;
  double consonantValue = 0.0;
  double vibratoLength = 0.0;  // percent of the note, at its end
  double vibratoDepth = 0.0;   // hundredths of a semitone
  double vibratoRate = 0.0;
  NoteList dynamics{};
  NoteList bend{};
  int32_t bendRange = 0;

  int64_t end() const { return start + length; }
  float overlapScale() const { return static_cast<float>(overlapValue / 50.0); }
  float consonantScale() const { return static_cast<float>(consonantValue / 50.0); }
  // Times are checked with the song's length as a whole.
  bool isUsable() const {
    return start >= 0 && length >= 0 && overlapValue <= kMaxScaleValue && consonantValue <= kMaxScaleValue;
  }
  int32_t noteNumber() const {
    return static_cast<int32_t>(std::clamp<int64_t>(71 - int64_t{row}, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
  }
};

// A list of 101 comma-separated integers whose first value is not used.
NoteList parseList(std::string_view field) {
  FieldCursor items(field, ',');
  items.nextToken();
  NoteList values{};
  for (int32_t& value : values) value = parseInteger(items.nextToken());
  return values;
}

NoteLine parseNoteLine(std::string_view line) {
  FieldCursor fields(line, ' ');
  NoteLine note;
  fields.nextToken();  // index
  // A longer placeholder is cut to fit a unit name; it still marks a syllable note, as the rest and
  // continuation marks are shorter.
  note.placeholder = std::string(fields.nextToken().substr(0, kUnitNameCapacity));
  note.start = parseInteger(fields.nextToken());
  note.length = parseInteger(fields.nextToken());
  note.row = parseInteger(fields.nextToken());
  note.overlapValue = parseFraction(fields.nextToken());
  note.consonantValue = parseFraction(fields.nextToken());
  fields.nextToken();  // unused
  note.vibratoLength = parseFraction(fields.nextToken());
  note.vibratoDepth = parseFraction(fields.nextToken());
  note.vibratoRate = parseFraction(fields.nextToken());
  note.dynamics = parseList(fields.nextToken());
  note.bend = parseList(fields.nextToken());
  note.bendRange = parseInteger(fields.rest());
  return note;
}

// Converts ticks to 10 ms frames; positions and lengths are converted separately.
class TickClock {
 public:
  explicit TickClock(float tempo) : ticksPerSecond_(static_cast<double>(tempo) / 60.0 * 8.0) {}
  bool isUsable() const { return std::isfinite(ticksPerSecond_) && ticksPerSecond_ > 0.0; }
  double realFrame(int64_t ticks) const { return static_cast<double>(ticks) / ticksPerSecond_ * 100.0; }
  int64_t frame(int64_t ticks) const { return truncateToInt64(realFrame(ticks)); }
  uint32_t sample(int64_t ticks) const { return static_cast<uint32_t>(frame(ticks) * kSamplesPerFrame); }

 private:
  double ticksPerSecond_;
};

int32_t missingLineCode(int64_t line) {
  return static_cast<int32_t>(std::max<int64_t>(std::numeric_limits<int32_t>::min(), -4 - line));
}

void addUnit(SongScore& score, std::string name, uint32_t start, uint32_t length, int32_t pitch = 0,
             float overlapScale = 0.0F, float consonantScale = 0.0F) {
  score.unitNames.push_back(std::move(name));
  score.unitStart.push_back(start);
  score.unitLength.push_back(length);
  score.unitPitch.push_back(pitch);
  score.overlapScale.push_back(overlapScale);
  score.consonantScale.push_back(consonantScale);
}

void fillContours(SongScore& score, const TickClock& clock, const NoteLine& note) {
  const int64_t first = truncateToInt64(clock.realFrame(note.start));
  const int64_t frames = clock.frame(note.length) + 1;
  const int64_t vibratoStart =
      truncateToInt64(static_cast<double>(frames) * (1.0 - note.vibratoLength / 100.0));
  const double vibratoPeriod = 20.0 + 5.0 * (1.0 - note.vibratoRate / 100.0);
  for (int64_t j = 0; j < frames && first + j < score.frameCount; ++j) {
    const auto c = std::min<std::size_t>(
        kListLength - 1,
        static_cast<std::size_t>(static_cast<float>(j) / static_cast<float>(frames) * 100.0F));
    auto pitch = static_cast<float>(note.noteNumber() + (static_cast<double>(note.bend[c]) - 50.0) / 50.0 *
                                                            (note.bendRange + 1.0));
    if (j > vibratoStart) {
      pitch = static_cast<float>(pitch +
                                 note.vibratoDepth / 100.0 *
                                     std::sin((static_cast<double>(j) - static_cast<double>(vibratoStart)) *
                                              2.0 * std::numbers::pi / vibratoPeriod));
    }
    const auto frame = static_cast<std::size_t>(first + j);
    score.f0Contour[frame] = pitch > 0.0F ? static_cast<float>(noteFrequency(pitch)) : 0.0F;
    score.dynamicsContour[frame] = static_cast<float>(note.dynamics[c] / 50.0);
  }
}

void buildEmptyScore(SongScore& score) {
  addUnit(score, "sil", 0, 0);
  addUnit(score, "sil", 0, 0);
  score.unitCount = 2;
}

void buildScore(SongScore& score, const TickClock& clock, const std::vector<NoteLine>& notes) {
  score = SongScore{};
  if (notes.empty()) {
    buildEmptyScore(score);
    return;
  }
  addUnit(score, "sil", 0, clock.sample(notes.front().start));
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const NoteLine& note = notes[i];
    const int64_t previousEnd = i == 0 ? note.start : notes[i - 1].end();
    if (note.start > previousEnd) {
      addUnit(score, "sp", clock.sample(previousEnd),
              static_cast<uint32_t>((clock.frame(note.start) - clock.frame(previousEnd)) * kSamplesPerFrame));
    }
    addUnit(score, note.placeholder, clock.sample(note.start), clock.sample(note.length), note.noteNumber(),
            note.overlapScale(), note.consonantScale());
  }
  addUnit(score, "sil", clock.sample(notes.back().end()), clock.sample(kClosingTicks));
  score.unitCount = static_cast<int32_t>(score.unitNames.size());

  score.frameCount = static_cast<int32_t>(clock.frame(notes.back().end() + kClosingTicks));
  score.sampleCount = score.frameCount * kSamplesPerFrame;
  score.f0Contour.assign(static_cast<std::size_t>(score.frameCount), 0.0F);
  score.dynamicsContour.assign(static_cast<std::size_t>(score.frameCount), 0.0F);
  score.samples.assign(static_cast<std::size_t>(score.sampleCount), 0);
  for (const NoteLine& note : notes) fillContours(score, clock, note);
}

// Negative times and scales beyond their bound are refused as unusable lines, scores longer than a
// song can be as a whole.
int32_t checkNotes(const TickClock& clock, const std::vector<NoteLine>& notes, int64_t longestFrames) {
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (!notes[i].isUsable()) return missingLineCode(static_cast<int64_t>(i));
  }
  for (const NoteLine& note : notes) {
    if (clock.frame(note.end() + kClosingTicks) > longestFrames) return kSongTooLong;
  }
  return 1;
}

struct Header {
  float tempo = 0.0F;
  std::string countLine;
};

// Reads the tempo line and the note count line; answers 1 or the loader's code.
int32_t readHeader(LineReader& reader, Header& header) {
  std::string line;
  if (!reader.isOpen() || !reader.readTextLine(line)) return -2;
  FieldCursor fields(line, ' ');
  header.tempo = static_cast<float>(parseFraction(fields.nextToken()));
  if (!TickClock(header.tempo).isUsable()) return -2;
  if (!reader.readTextLine(header.countLine)) return -3;
  return 1;
}

// Skips `skip` note lines, then reads `count`; answers 1 or -4 - i for the missing line i.
int32_t readNotes(LineReader& reader, int64_t skip, int64_t count, std::vector<NoteLine>& notes) {
  std::string line;
  for (int64_t i = 0; i < skip; ++i) {
    if (!reader.readTextLine(line)) return missingLineCode(0);
  }
  for (int64_t i = 0; i < count; ++i) {
    if (!reader.readTextLine(line)) return missingLineCode(i);
    notes.push_back(parseNoteLine(line));
  }
  return 1;
}

int32_t finishLoad(SongScore& score, float tempo, const std::vector<NoteLine>& notes, int64_t longestFrames) {
  const TickClock clock(tempo);
  if (const int32_t checked = checkNotes(clock, notes, longestFrames); checked != 1) return checked;
  buildScore(score, clock, notes);
  return 1;
}

int32_t loadWhole(SongScore& score, LineReader& reader, int64_t longestFrames) {
  Header header;
  if (const int32_t code = readHeader(reader, header); code != 1) return code;
  const int32_t announced = truncateToInt32(parseFraction(header.countLine));
  if (announced > kMaxNotes) return kSongTooLong;
  std::vector<NoteLine> notes;
  if (const int32_t code = readNotes(reader, 0, std::max(0, announced), notes); code != 1) return code;
  return finishLoad(score, header.tempo, notes, longestFrames);
}

int32_t loadRange(SongScore& score, LineReader& reader, int32_t first, int32_t end, int64_t longestFrames) {
  Header header;
  if (const int32_t code = readHeader(reader, header); code != 1) return code;
  if (first < 0 || end < first) return -3;
  if (int64_t{end} - first > kMaxNotes) return kSongTooLong;
  std::vector<NoteLine> notes;
  if (const int32_t code = readNotes(reader, first, int64_t{end} - first, notes); code != 1) return code;
  // A range is sung from its own first note: times count from there.
  if (!notes.empty()) {
    const int64_t origin = notes.front().start;
    for (NoteLine& note : notes) note.start -= origin;
  }
  return finishLoad(score, header.tempo, notes, longestFrames);
}

}  // namespace

double noteFrequency(double noteNumber) { return 440.0 * std::exp2((noteNumber - 69.0 + 12.0) / 12.0); }

int32_t songLoad(SongScore& score, std::string_view path) {
  if (path.empty()) return -1;
  LineReader reader(path);
  return loadWhole(score, reader, kLongestSongFrames);
}

int32_t songLoadRange(SongScore& score, std::string_view path, int32_t first, int32_t end) {
  if (path.empty()) return -1;
  LineReader reader(path);
  return loadRange(score, reader, first, end, kLongestSongFrames);
}

int32_t songLoadText(SongScore& score, std::string_view text, int64_t longestFrames) {
  LineReader reader(TextInMemory{text});
  return loadWhole(score, reader, longestFrames);
}

int32_t songLoadRangeText(SongScore& score, std::string_view text, int32_t first, int32_t end,
                          int64_t longestFrames) {
  LineReader reader(TextInMemory{text});
  return loadRange(score, reader, first, end, longestFrames);
}

void engineFreeSong(SongScore* score) { delete score; }

SongScorePtr engineLoadSong(std::string_view path) {
  SongScorePtr score(new SongScore);
  if (songLoad(*score, path) != 1) return nullptr;
  return score;
}

SongScorePtr engineLoadSongRange(std::string_view path, int32_t first, int32_t end) {
  SongScorePtr score(new SongScore);
  if (songLoadRange(*score, path, first, end) != 1) return nullptr;
  return score;
}

}  // namespace engine
