/*
 * Exercises the engine's loaders through temporary files. The first group covers the line reader
 * and field cursor that split text. The second covers the voice loader, which reads an index file
 * and checks it against a raw 16-bit sample file. The third covers the notes loader, which turns a
 * tempo, a note count and note lines into a score of units and per-frame contours. Each test
 * writes its input into a TempFolder, then calls either the low-level function that returns a
 * numeric code or the engine entry that returns a pointer. Several tables check that the pointer
 * is non-null exactly when the code is 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "engine_fixtures.h"
#include "synthesis/engine/SongScore.h"
#include "synthesis/engine/TextReader.h"
#include "synthesis/engine/VoiceLibrary.h"

namespace engine {
namespace {

using test::FixtureNote;
using test::TempFolder;
using test::writeText;

// ---- text reading ----

TEST(EngineTextReader, SkipsEmptyLinesKeepsCarriageReturnAndReadsUnterminatedLastLine) {
  const TempFolder folder;
  const std::string path = folder.file("lines.txt");
  // Leading and inner blank lines must vanish, the carriage return before "\n" stays part of its
  // line, and "last" has no line end but must still be returned.
  writeText(path, "\n\nfirst\n\n\nsecond\r\nlast");
  LineReader reader(path);
  std::string line;
  std::vector<std::string> lines;
  while (reader.readTextLine(line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second\r", "last"}));
}

TEST(EngineTextReader, LongLinesAreReadWhole) {
  const TempFolder folder;
  const std::string path = folder.file("long.txt");
  // A 3000-character line must come back as one line, and the next read must return "next" rather
  // than leftover characters of the long line.
  const std::string longLine(3000, 'x');
  writeText(path, longLine + "\nnext\n");
  LineReader reader(path);
  std::string line;
  ASSERT_TRUE(reader.readTextLine(line));
  EXPECT_EQ(line, longLine);
  ASSERT_TRUE(reader.readTextLine(line));
  EXPECT_EQ(line, "next");
}

TEST(EngineTextReader, FileEndingWithNewlineYieldsNoFurtherLineAndMissingFileNone) {
  const TempFolder folder;
  const std::string path = folder.file("one.txt");
  // The blank line after "only" is skipped like any empty line, so the second read reports the end
  // of the file.
  writeText(path, "only\n\n");
  LineReader reader(path);
  std::string line;
  ASSERT_TRUE(reader.readTextLine(line));
  EXPECT_EQ(line, "only");
  EXPECT_FALSE(reader.readTextLine(line));

  // Constructing a reader on a missing file does not fail; it leaves the reader closed, and
  // reading from it returns false.
  LineReader missing(folder.file("absent.txt"));
  EXPECT_FALSE(missing.isOpen());
  EXPECT_FALSE(missing.readTextLine(line));
}

TEST(EngineTextReader, FieldsStepByOneSeparatorAndTheRestIsTheLastField) {
  // Each nextToken consumes text up to one separator; rest() then returns everything still unread,
  // spaces included, instead of one more token.
  FieldCursor fields("la 12 -3 rest of line", ' ');
  EXPECT_EQ(fields.nextToken(), "la");
  EXPECT_EQ(fields.nextToken(), "12");
  EXPECT_EQ(fields.nextToken(), "-3");
  EXPECT_EQ(fields.rest(), "rest of line");

  FieldCursor past("a", ',');
  EXPECT_EQ(past.nextToken(), "a");
  EXPECT_EQ(past.nextToken(), "");  // reading past the end gives empty fields, never outside the text
  EXPECT_EQ(past.rest(), "");
}

TEST(EngineTextReader, NumbersReadAsTheCLibraryReadsThem) {
  // Leading spaces and a sign are accepted, parsing stops at the first character that cannot
  // continue the number, text without digits gives 0, and integers beyond int32_t clamp to its
  // limits while the double keeps the full value.
  const struct {
    const char* text;
    int32_t integer;
    double fraction;
  } cases[] = {
      {"12", 12, 12.0},
      {"-7", -7, -7.0},
      {"  42x", 42, 42.0},
      {"abc", 0, 0.0},
      {"", 0, 0.0},
      {"+5", 5, 5.0},
      {"2.75", 2, 2.75},
      {"-2e1", -2, -20.0},
      {"99999999999", std::numeric_limits<int32_t>::max(), 99999999999.0},
      {"-99999999999", std::numeric_limits<int32_t>::min(), -99999999999.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseInteger(c.text), c.integer) << c.text;
    EXPECT_DOUBLE_EQ(parseFraction(c.text), c.fraction) << c.text;
  }
}

// ---- voice library ----

class EngineVoiceIndex : public ::testing::Test {
 protected:
  // Writes count zero-valued 16-bit samples, two bytes each, as the sample file, replacing any
  // earlier contents.
  void writeSamples(int32_t count) {
    writeText(voicePath, std::string(static_cast<std::size_t>(count) * 2, '\0'));
  }

  // folder is declared before the two paths because their initialisers call folder.file(), and
  // members are built in declaration order.
  TempFolder folder;
  std::string indexPath = folder.file("inf.n");
  std::string voicePath = folder.file("voice.n");
};

TEST_F(EngineVoiceIndex, LoadsEveryFieldAndCutsNamesAtTheFirstUnderscore) {
  writeSamples(1000);
  // The first line is the unit count; each unit line holds name, byte offset, byte length,
  // consonant end, vowel end, f0 and two reserved integers. sampleCount is byteLength / 2, so 400
  // bytes give 200 samples, and "zh_a_x" ends at byte 1200, inside the 2000-byte file.
  writeText(indexPath,
            "3\nba_1 0 400 50 150 220.5 7 8\nba_2 400 600 60 250 230 0 0\nzh_a_x 1000 200 1 2 3 4 5");
  VoiceLibrary library;
  ASSERT_EQ(voiceLibraryLoadIndex(&library, indexPath, voicePath), 1);
  ASSERT_EQ(library.unitCount, 3);
  const VoiceUnit& first = library.units[0];
  EXPECT_EQ(first.unitName, "ba");
  EXPECT_EQ(first.byteOffset, 0);
  EXPECT_EQ(first.byteLength, 400);
  EXPECT_EQ(first.sampleCount, 200);
  EXPECT_EQ(first.consonantEnd, 50);
  EXPECT_EQ(first.vowelEnd, 150);
  EXPECT_FLOAT_EQ(first.f0, 220.5F);
  EXPECT_EQ(first.reserved1, 7);
  EXPECT_EQ(first.reserved2, 8);
  EXPECT_EQ(library.units[1].unitName, "ba");
  EXPECT_EQ(library.units[2].unitName, "zh");
  EXPECT_EQ(library.indexFilePath, indexPath);
  EXPECT_EQ(library.sampleFilePath, voicePath);
}

TEST_F(EngineVoiceIndex, ByteRangesAreKeptInsideTheSampleFile) {
  writeSamples(100);  // 200 bytes
  // Against a 200-byte file: "in" fits exactly (100 samples), and "over" starts at byte 150, so
  // only 50 bytes (25 samples) remain. "past" starts beyond the end and "neg" has a negative
  // offset, so both get 0 samples; these last three are what unitsCutShort counts.
  writeText(indexPath,
            "4\nin 0 200 0 0 100 0 0\nover 150 100 0 0 100 0 0\npast 500 100 0 0 100 0 0\n"
            "neg -10 100 0 0 100 0 0\n");
  VoiceLibrary library;
  ASSERT_EQ(voiceLibraryLoadIndex(&library, indexPath, voicePath), 1);
  const int32_t expectedSamples[] = {100, 25, 0, 0};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(library.units[i].sampleCount, expectedSamples[i]) << i;
  EXPECT_EQ(library.unitsCutShort, 3);
}

TEST_F(EngineVoiceIndex, ALibraryWithUnitsPastTheEndOfItsSamplesIsRefused) {
  // The two units need 200 bytes. voiceLibraryLoadIndex alone shortens units that do not fit, but
  // engineCreateVoice must refuse a 198-byte or empty sample file.
  const struct {
    const char* name;
    int32_t samples;  // size of voice.n in samples
    bool usable;
  } cases[] = {
      {"complete", 100, true},
      {"one sample short, as after a partial download", 99, false},
      {"empty", 0, false},
  };
  writeText(indexPath, "2\nba 0 100 0 0 220 0 0\nma 100 100 0 0 220 0 0\n");
  for (const auto& c : cases) {
    // Only the sample file changes between cases; the index written above stays the same.
    writeSamples(c.samples);
    EXPECT_EQ(engineCreateVoice(indexPath, voicePath) != nullptr, c.usable) << c.name;
  }
}

TEST_F(EngineVoiceIndex, AnswersItsCodes) {
  // Codes: 1 loaded, -1 sample file cannot be opened, -2 index missing, -3 no count line, -5 fewer
  // unit lines than the count announces. A count of 0 is a valid empty library.
  const struct {
    const char* name;
    const char* index;  // null: no "inf.n"
    bool samples;
    int32_t code;
  } cases[] = {
      {"done", "1\na 0 2 0 0 100 0 0\n", true, 1},
      {"no voice.n although inf.n is fine", "1\na 0 2 0 0 100 0 0\n", false, -1},
      {"no inf.n", nullptr, true, -2},
      {"no first line", "\n\n", true, -3},
      {"unit lines run out", "3\na 0 2 0 0 100 0 0\nb 0 2 0 0 100 0 0\n", true, -5},
      {"no units", "0\n", true, 1},
  };
  for (const auto& c : cases) {
    // Both files are removed before each case so that files left by one case cannot satisfy the
    // next.
    std::filesystem::remove(indexPath);
    std::filesystem::remove(voicePath);
    if (c.index != nullptr) writeText(indexPath, c.index);
    if (c.samples) writeSamples(10);
    VoiceLibrary library;
    EXPECT_EQ(voiceLibraryLoadIndex(&library, indexPath, voicePath), c.code) << c.name;
    EXPECT_EQ(engineCreateVoice(indexPath, voicePath) != nullptr, c.code == 1) << c.name;
  }
  writeText(indexPath, "0\n");
  std::filesystem::remove(voicePath);
  // A directory at the sample path counts as a sample file that cannot be opened.
  std::filesystem::create_directory(voicePath);
  VoiceLibrary library;
  EXPECT_EQ(voiceLibraryLoadIndex(&library, indexPath, voicePath), -1) << "a folder as voice.n";
  // A null library or an empty path gives 0, a code distinct from every file-level code.
  EXPECT_EQ(voiceLibraryLoadIndex(nullptr, indexPath, voicePath), 0);
  EXPECT_EQ(voiceLibraryLoadIndex(&library, "", voicePath), 0);
  EXPECT_EQ(voiceLibraryLoadIndex(&library, indexPath, ""), 0);
}

TEST_F(EngineVoiceIndex, RecordingsAndUnitCountsAreBoundedByWhatALibraryCanBe) {
  // One minute at 44100 samples per second is 2,646,000 samples, or 5,292,000 bytes.
  writeSamples(60 * 44100);
  // A unit of exactly one minute loads, and 2 bytes more fails with -5 on its line. A count of
  // 100000 passes the count check and then fails with -5 because no unit lines follow. A count of
  // 100001 already fails at the count line with -3.
  const struct {
    const char* name;
    const char* index;
    int32_t code;
  } cases[] = {
      {"a recording of a minute", "1\na 0 5292000 0 0 100 0 0\n", 1},
      {"a recording longer than a minute", "2\na 0 2 0 0 100 0 0\nb 0 5292002 0 0 100 0 0\n", -5},
      {"as many units as a library can hold", "100000\n", -5},
      {"more units than a library can hold", "100001\na 0 2 0 0 100 0 0\n", -3},
  };
  for (const auto& c : cases) {
    writeText(indexPath, c.index);
    VoiceLibrary library;
    EXPECT_EQ(voiceLibraryLoadIndex(&library, indexPath, voicePath), c.code) << c.name;
    EXPECT_EQ(engineCreateVoice(indexPath, voicePath) != nullptr, c.code == 1) << c.name;
  }
}

TEST_F(EngineVoiceIndex, ReadsUnitSamplesAsFractionsOfFullScale) {
  // Dividing by 32767 maps 32767 to 1 and -32768 to slightly below -1, so no clamping is expected.
  const std::vector<int16_t> values = {0, 32767, -32767, -32768, 16384, 1};
  test::VoiceFixture fixture(folder);
  fixture.add({"u", values, 0, 0, 100.0}).write();
  const VoiceLibraryPtr library = engineCreateVoice(fixture.indexPath(), fixture.voicePath());
  ASSERT_NE(library, nullptr);
  std::vector<float> samples(values.size() + 2, 9.0F);
  // Eight bytes from byte 2 skip the first value and give four samples. The other four slots of
  // the 8-element buffer must be overwritten with 0, not left at 9.
  ASSERT_EQ(readUnitSamples(*library, 2, 8, samples), 1);
  const std::vector<float> expected = {
      1.0F, -1.0F, static_cast<float>(-32768 / 32767.0), static_cast<float>(16384 / 32767.0), 0.0F, 0.0F,
      0.0F, 0.0F};
  EXPECT_EQ(samples, expected);  // four samples from byte 2; the rest of the array is zeroed
}

TEST_F(EngineVoiceIndex, UnitReadFailuresAndAShrunkFile) {
  writeSamples(4);
  writeText(indexPath, "1\na 0 8 0 0 100 0 0\n");
  const VoiceLibraryPtr library = engineCreateVoice(indexPath, voicePath);
  ASSERT_NE(library, nullptr);
  std::vector<float> samples(4, 5.0F);
  // A negative byte offset is rejected with -2.
  EXPECT_EQ(readUnitSamples(*library, -2, 8, samples), -2);

  // Only one sample, read as 1, is left. The read still succeeds and zero-fills the three samples
  // it could not get.
  writeText(voicePath, std::string("\x01\x00", 2));  // the file shrank after loading
  ASSERT_EQ(readUnitSamples(*library, 0, 8, samples), 1);
  EXPECT_EQ(samples, (std::vector<float>{static_cast<float>(1 / 32767.0), 0.0F, 0.0F, 0.0F}));

  std::filesystem::remove(voicePath);
  // Once the sample file is gone, a read with the already-loaded library returns -1.
  EXPECT_EQ(readUnitSamples(*library, 0, 8, samples), -1);
}

// ---- notes file ----

class EngineNotesFile : public ::testing::Test {
 protected:
  SongScorePtr load(const std::string& text) {
    writeText(path, text);
    return engineLoadSong(path);
  }
  // Places count notes end to end from tick 16; with length 8 they start at 16, 24, 32 and so on,
  // and every other field keeps FixtureNote's default.
  static std::vector<FixtureNote> touching(int32_t count, int32_t length = 8) {
    std::vector<FixtureNote> notes(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i) notes[static_cast<std::size_t>(i)].start = 16 + i * length;
    for (FixtureNote& note : notes) note.length = length;
    return notes;
  }

  TempFolder folder;
  std::string path = folder.file("notes.txt");
};

TEST_F(EngineNotesFile, RestsGoBeforeTheFirstNoteIntoGapsAndAfterTheLastNote) {
  // Tempo 120: 16 ticks per second, a tick is 6.25 frames.
  std::vector<FixtureNote> notes = touching(3);
  notes[1].placeholder = "-";
  notes[2].start = 40;  // 8 ticks after the end of note 1
  notes[2].placeholder = "sp";
  const SongScorePtr score = load(test::notesText(120, notes));
  ASSERT_NE(score, nullptr);
  ASSERT_EQ(score->unitCount, 6);
  const std::vector<std::string> names = {"sil", "la", "-", "sp", "sp", "sil"};
  const std::vector<uint32_t> starts = {0, 44100, 66150, 88200, 110250, 132300};
  const std::vector<uint32_t> lengths = {44100, 22050, 22050, 22050, 22050, 62 * 441};
  EXPECT_EQ(score->unitNames, names);
  EXPECT_EQ(score->unitStart, starts);
  EXPECT_EQ(score->unitLength, lengths);  // ten ticks close the song: trunc(62.5) frames
  // Rests carry pitch 0, while every note, including those whose names are the placeholders "-"
  // and "sp", keeps pitch 57.
  EXPECT_EQ(score->unitPitch, (std::vector<int32_t>{0, 57, 57, 0, 57, 0}));
  EXPECT_EQ(score->frameCount, 362);  // trunc((56 + 10) / 16 * 100)
  EXPECT_EQ(score->sampleCount, 362 * 441);
  EXPECT_EQ(score->samples.size(), 362u * 441u);
  EXPECT_EQ(score->f0Contour.size(), 362u);
}

TEST_F(EngineNotesFile, UnitCountsForTouchingGappedAndOverlappingNotes) {
  // Each case gives the two outer rests plus one unit per note and one per gap. A first note that
  // starts after tick 0 is covered by the leading rest, and overlapping notes add no units.
  const struct {
    const char* name;
    std::vector<int32_t> starts;
    int32_t units;
  } cases[] = {
      {"touching", {0, 8, 16}, 5},
      {"one gap", {0, 8, 20}, 6},
      {"two gaps", {4, 20, 40}, 7},  // the first note's own start is no gap
      {"overlapping", {0, 4, 10}, 5},
  };
  for (const auto& c : cases) {
    std::vector<FixtureNote> notes(c.starts.size());
    for (std::size_t i = 0; i < notes.size(); ++i) notes[i].start = c.starts[i];
    const SongScorePtr score = load(test::notesText(120, notes));
    ASSERT_NE(score, nullptr) << c.name;
    EXPECT_EQ(score->unitCount, c.units) << c.name;
  }
}

TEST_F(EngineNotesFile, NoteTimingAndContourAtTempo120) {
  // Start tick 16 at 16 ticks per second is one second, 44100 samples, and 8 ticks last 22050
  // samples.
  const SongScorePtr score = load(test::notesText(120, {FixtureNote{.start = 16, .length = 8}}));
  ASSERT_NE(score, nullptr);
  EXPECT_EQ(score->unitStart[1], 44100u);
  EXPECT_EQ(score->unitLength[1], 22050u);
  // 51 frames (one more than the note's 50) carry its pitch: frames 100 to 150.
  EXPECT_EQ(score->f0Contour[99], 0.0F);
  for (int frame = 100; frame <= 150; ++frame) {
    EXPECT_FLOAT_EQ(score->f0Contour[frame], 440.0F) << frame;  // row 14 is note 57, 440 Hz
    EXPECT_FLOAT_EQ(score->dynamicsContour[frame], 1.0F) << frame;
  }
  EXPECT_EQ(score->f0Contour[151], 0.0F);
  EXPECT_EQ(score->dynamicsContour[151], 0.0F);
}

TEST_F(EngineNotesFile, ContourRulesForPitchRowsBendsDynamicsAndScales) {
  // Frame 10 of each single-note song is checked. Rows count down in semitones from row 14 (note
  // 57): row 2 is note 69 at 880 Hz, and row 71 is note 0. Bend 100 with range 1 gives +2
  // semitones, and bend 25 with range 0 gives -0.5. Dynamics 100 gives 2.0 and dynamics 0 gives 0.
  const struct {
    const char* name;
    FixtureNote note;
    double f0;
    float dynamics;
  } cases[] = {
      {"row 2 is an octave up", {.row = 2}, 880.0, 1.0F},
      {"full bend up with range 1", {.bend = 100, .bendRange = 1}, 440.0 * std::exp2(2.0 / 12.0), 1.0F},
      {"half bend down with range 0", {.bend = 25, .bendRange = 0}, 440.0 * std::exp2(-0.5 / 12.0), 1.0F},
      {"double loudness", {.dynamics = 100}, 440.0, 2.0F},
      {"silent", {.dynamics = 0}, 440.0, 0.0F},
      {"note number 0 and below is unvoiced", {.row = 71}, 0.0, 1.0F},
  };
  for (const auto& c : cases) {
    const SongScorePtr score = load(test::notesText(120, {c.note}));
    ASSERT_NE(score, nullptr) << c.name;
    EXPECT_NEAR(score->f0Contour[10], c.f0, 1e-3) << c.name;
    EXPECT_FLOAT_EQ(score->dynamicsContour[10], c.dynamics) << c.name;
  }
  // Overlap 25 gives 0.5 and consonant 100 gives 2.0. The scales are stored per unit, and index 1
  // is the note after the leading rest.
  const SongScorePtr scaled = load(test::notesText(120, {FixtureNote{.overlap = 25, .consonant = 100}}));
  ASSERT_NE(scaled, nullptr);
  EXPECT_FLOAT_EQ(scaled->overlapScale[1], 0.5F);
  EXPECT_FLOAT_EQ(scaled->consonantScale[1], 2.0F);
}

TEST_F(EngineNotesFile, VibratoOccupiesTheLastPartOfTheNote) {
  // 32 ticks at tempo 120: 200 frames, 201 in the contour; vibrato over the last half, one semitone.
  const SongScorePtr score = load(test::notesText(
      120, {FixtureNote{.length = 32, .vibratoLength = 50, .vibratoDepth = 100, .vibratoRate = 0}}));
  ASSERT_NE(score, nullptr);
  const int32_t vibratoStart = 100;  // trunc(201 * 0.5)
  for (int frame = 0; frame <= vibratoStart; ++frame)
    EXPECT_FLOAT_EQ(score->f0Contour[frame], 440.0F) << frame;
  double highest = 0.0;
  double lowest = 1e9;
  // The note's base pitch is 440 Hz, so the extremes over the vibrato frames measure the depth.
  for (int frame = vibratoStart + 1; frame <= 200; ++frame) {
    highest = std::max<double>(highest, score->f0Contour[frame]);
    lowest = std::min<double>(lowest, score->f0Contour[frame]);
  }
  // A period of 25 frames: several full cycles reach a semitone each way.
  EXPECT_NEAR(highest, 440.0 * std::exp2(1.0 / 12.0), 0.5);
  EXPECT_NEAR(lowest, 440.0 * std::exp2(-1.0 / 12.0), 0.5);
  // sin(2π·6/25) above the note one quarter period in.
  EXPECT_NEAR(score->f0Contour[vibratoStart + 6], noteFrequency(57 + std::sin(2 * std::numbers::pi * 6 / 25)),
              0.01);
}

TEST_F(EngineNotesFile, ARangeStartsAtItsOwnFirstNote) {
  // Twelve touching notes; the range 5..10 takes five notes, and with the two rests that makes 7
  // units.
  std::vector<FixtureNote> notes = touching(12);
  writeText(path, test::notesText(120, notes));
  const SongScorePtr score = engineLoadSongRange(path, 5, 10);
  ASSERT_NE(score, nullptr);
  ASSERT_EQ(score->unitCount, 7);
  // Times are shifted so that note 5 starts at sample 0. frameCount covers the range's 40 ticks of
  // notes plus the 10-tick tail.
  EXPECT_EQ(score->unitStart[0], 0u);
  EXPECT_EQ(score->unitLength[0], 0u);  // the first rest of a range is empty
  EXPECT_EQ(score->unitStart[1], 0u);
  EXPECT_EQ(score->unitStart[2], 22050u);
  EXPECT_EQ(score->frameCount, static_cast<int32_t>((40 + 10) / 16.0 * 100));
}

// `text` with its first `field` replaced by `value`.
std::string withField(std::string text, const std::string& field, const std::string& value) {
  // If the field is absent, find returns npos and std::string::replace throws std::out_of_range,
  // so every caller's text must contain the field.
  return text.replace(text.find(field), field.size(), value);
}

TEST_F(EngineNotesFile, AnswersItsCodes) {
  // Codes: -2 empty file or tempo at or below 0, -3 no count line or a range end below its start,
  // -4 first note line missing or invalid, -5 a later note line missing or invalid. Start 20000 at
  // 16 ticks per second is 1250 s, past twenty minutes, which gives kSongTooLong. A line error
  // outranks the length limit, as "negative times before a long line" shows.
  const std::string good = test::notesText(120, touching(3));
  const struct {
    const char* name;
    std::string text;
    int32_t first;  // -1: the whole file
    int32_t end;
    int32_t code;
  } cases[] = {
      {"whole file", good, -1, 0, 1},
      {"empty file", "", -1, 0, -2},
      {"tempo zero", "0\n0\n", -1, 0, -2},
      {"negative tempo", "-120\n0\n", -1, 0, -2},
      {"no second line", "120\n", -1, 0, -3},
      {"second note line missing", "120\n3\n" + test::noteLine(0, {}) + "\n", -1, 0, -5},
      {"first note line missing", "120\n1\n", -1, 0, -4},
      {"negative start", test::notesText(120, {FixtureNote{.start = -16}}), -1, 0, -4},
      {"negative length on line 1", test::notesText(120, {FixtureNote{}, FixtureNote{.length = -8}}), -1, 0,
       -5},
      {"longer than twenty minutes", test::notesText(120, {FixtureNote{.start = 20000}}), -1, 0,
       kSongTooLong},
      {"a later line past twenty minutes", test::notesText(120, {FixtureNote{}, FixtureNote{.start = 20000}}),
       -1, 0, kSongTooLong},
      {"overlap twice the consonant", test::notesText(120, {FixtureNote{.overlap = 100}}), -1, 0, 1},
      {"overlap beyond twice the consonant on line 1",
       test::notesText(120, {FixtureNote{}, FixtureNote{.overlap = 101}}), -1, 0, -5},
      {"consonant beyond twice its length", test::notesText(120, {FixtureNote{.consonant = 101}}), -1, 0, -4},
      {"overlap of 1e30", withField(test::notesText(120, {FixtureNote{.overlap = 777}}), " 777 ", " 1e30 "),
       -1, 0, -4},
      {"overlap not a number",
       withField(test::notesText(120, {FixtureNote{.overlap = 777}}), " 777 ", " nan "), -1, 0, -4},
      {"more notes announced than a song holds", "120\n120001\n", -1, 0, kSongTooLong},
      {"a range longer than a song holds", good, 0, 120001, kSongTooLong},
      {"negative times before a long line",
       test::notesText(120, {FixtureNote{.start = 20000}, FixtureNote{.length = -8}}), -1, 0, -5},
      {"range", good, 1, 3, 1},
      {"empty range", good, 2, 2, 1},
      {"range end below first", good, 2, 1, -3},
      {"range beyond the notes", good, 1, 5, -6},  // line 2 after the skipped one is missing
      {"range skipping past the end", good, 4, 5, -4},
      {"range with no second line", "120\n", 0, 1, -3},
  };
  for (const auto& c : cases) {
    writeText(path, c.text);
    SongScore score;
    // The low-level loaders return the code, and the engine wrappers checked next must return a
    // score only when that code is 1.
    const int32_t code = c.first < 0 ? songLoad(score, path) : songLoadRange(score, path, c.first, c.end);
    EXPECT_EQ(code, c.code) << c.name;
    const SongScorePtr loaded =
        c.first < 0 ? engineLoadSong(path) : engineLoadSongRange(path, c.first, c.end);
    EXPECT_EQ(loaded != nullptr, c.code == 1) << c.name;
  }
  SongScore score;
  // An empty path gives -1, while a missing file gives -2, the same code as an empty file.
  EXPECT_EQ(songLoad(score, ""), -1);
  EXPECT_EQ(songLoadRange(score, "", 0, 1), -1);
  EXPECT_EQ(songLoad(score, folder.file("absent.txt")), -2);
}

TEST_F(EngineNotesFile, NoNotesGiveTwoEmptyRests) {
  // With no notes the score still holds its leading and closing rests, both of length 0, and no
  // sample buffer.
  const SongScorePtr score = load("120\n0\n");
  ASSERT_NE(score, nullptr);
  EXPECT_EQ(score->unitNames, (std::vector<std::string>{"sil", "sil"}));
  EXPECT_EQ(score->unitLength, (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(score->sampleCount, 0);
  EXPECT_TRUE(score->samples.empty());
}

TEST_F(EngineNotesFile, LongPlaceholdersAreCutToNineBytesAndCarriageReturnsAreHarmless) {
  // The twelve-byte placeholder must be cut to nine bytes. Each "\n" becomes "\r\n" so every line
  // ends in a carriage return, and the last line has none; the song must still load with its
  // single note.
  std::string text = test::notesText(120, {FixtureNote{.placeholder = "abcdefghijkl", .bendRange = 1}});
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  crlf.resize(crlf.size() - 2);  // and no line end after the last line
  const SongScorePtr score = load(crlf);
  ASSERT_NE(score, nullptr);
  EXPECT_EQ(score->unitNames[1], "abcdefghi");
  EXPECT_EQ(score->unitCount, 3);
}

}  // namespace
}  // namespace engine
