/*
 * Checks that each text loader, given a string held in memory, gives the same result as its file
 * loader given the same text written to disk. For scores, contentsOf runs one loader into a fresh
 * SongScore and copies out its return code and arrays, so one equality covers them all. For voice
 * indexes, the return codes and each unit's fields are compared directly. The inputs include
 * well-formed, damaged and empty text, plus a vibrato value large enough to test overflow.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine_fixtures.h"
#include "synthesis/engine/Engine.h"

namespace engine {
namespace {

using test::FixtureNote;
using test::TempFolder;

// What a loaded score holds, to compare a load from memory with a load from the file.
struct ScoreContents {
  // Holds the loader's return code, so both loads must also fail alike, not merely leave the same
  // empty arrays.
  int32_t code = 0;
  std::vector<std::string> names;
  std::vector<uint32_t> starts;
  std::vector<uint32_t> lengths;
  std::vector<int32_t> pitches;
  std::vector<float> f0;
  std::vector<float> dynamics;
  int32_t sampleCount = 0;
  // The defaulted equality compares every field, so one EXPECT_EQ checks all of them and the
  // sample count together.
  bool operator==(const ScoreContents&) const = default;
};

std::string readText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Load is any callable that takes SongScore& and returns the loader's code. Each call starts from
// a default SongScore, so nothing carries over between the two loads being compared.
template <typename Load>
ScoreContents contentsOf(Load load) {
  SongScore score;
  ScoreContents contents;
  contents.code = load(score);
  contents.names = score.unitNames;
  contents.starts = score.unitStart;
  contents.lengths = score.unitLength;
  contents.pitches = score.unitPitch;
  contents.f0 = score.f0Contour;
  contents.dynamics = score.dynamicsContour;
  contents.sampleCount = score.sampleCount;
  return contents;
}

TEST(EngineTextLoaders, NotesTextInMemoryLoadsAsTheSameFileDoes) {
  const std::string notes = test::notesText(
      120, {FixtureNote{.start = 16, .length = 8}, FixtureNote{.placeholder = "-", .start = 24, .length = 8},
            FixtureNote{.start = 40, .length = 16, .row = 20}, FixtureNote{.start = 56, .length = 8}});
  // The cases cover: two leading blank lines and a "\r\n\n" after the first line; the last note
  // line dropped together with the line feed before it; a zero first line; and empty text.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"well formed", notes},
      {"without the last line feed", notes.substr(0, notes.size() - 1)},
      {"empty lines and carriage returns",
       "\n\n" + notes.substr(0, notes.find('\n')) + "\r\n\n" + notes.substr(notes.find('\n') + 1)},
      {"a line missing", notes.substr(0, notes.rfind('\n', notes.size() - 2))},
      {"no usable tempo", "0\n1\n"},
      {"empty", ""},
  };
  // One path is reused, and each case overwrites the file before both loaders read it.
  const TempFolder folder;
  const std::string path = folder.file("notes.txt");
  for (const auto& c : cases) {
    test::writeText(path, c.text);
    EXPECT_EQ(contentsOf([&](SongScore& s) { return songLoadText(s, c.text); }),
              contentsOf([&](SongScore& s) { return songLoad(s, path); }))
        << c.name;
    // Both range loaders get the same bounds, 1 and 3, so they must agree on a partial load as
    // well.
    EXPECT_EQ(contentsOf([&](SongScore& s) { return songLoadRangeText(s, c.text, 1, 3); }),
              contentsOf([&](SongScore& s) { return songLoadRange(s, path, 1, 3); }))
        << c.name << ", range";
  }
  // The comparisons would also pass if both loaders failed alike, so this pins the well-formed
  // text to code 1.
  EXPECT_EQ(contentsOf([&](SongScore& s) { return songLoadText(s, notes); }).code, 1);
}

TEST(EngineTextLoaders, AVibratoFarLongerThanItsNoteKeepsThePitchNearTheNoteWithoutOverflow) {
  FixtureNote note{.start = 16, .length = 8, .vibratoLength = 777, .vibratoDepth = 50, .vibratoRate = 50};
  std::string text = test::notesText(120, {note});
  // 777 is only a marker that can be found. Replacing the five characters " 777 " with " 1e300 "
  // sets a vibrato length no note could reach.
  text.replace(text.find(" 777 "), 5, " 1e300 ");
  SongScore score;
  ASSERT_EQ(songLoadText(score, text), 1);
  // Entries 100 through 150 of the contour, 51 in all, must each stay finite and between 300 and
  // 600 Hz.
  const auto first = score.f0Contour.begin() + 100;
  const auto last = first + 51;
  EXPECT_TRUE(
      std::all_of(first, last, [](float hz) { return std::isfinite(hz) && hz > 300.0F && hz < 600.0F; }));
}

TEST(EngineTextLoaders, IndexTextInMemoryLoadsAsTheSameFileDoes) {
  const TempFolder folder;
  test::VoiceFixture voice(folder);
  voice.add(test::syllableUnit("la_1", 220.0, 100, 400, 100))
      .add(test::syllableUnit("la_2", 180.0, 50, 300, 80));
  voice.write();
  const std::string index = readText(voice.indexPath());
  // Unlike the score case, "a unit line missing" keeps the line feed before the dropped line,
  // because of the +1.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"well formed", index},
      {"without the last line feed", index.substr(0, index.size() - 1)},
      {"a unit line missing", index.substr(0, index.rfind('\n', index.size() - 2) + 1)},
      {"empty", ""},
  };
  // The copy gets a path of its own, so the file loader reads the edited text while both loaders
  // share one sample file.
  const std::string path = folder.file("copy.n");
  for (const auto& c : cases) {
    test::writeText(path, c.text);
    VoiceLibrary fromText;
    VoiceLibrary fromFile;
    EXPECT_EQ(voiceLibraryLoadIndexText(&fromText, c.text, voice.voicePath()),
              voiceLibraryLoadIndex(&fromFile, path, voice.voicePath()))
        << c.name;
    ASSERT_EQ(fromText.units.size(), fromFile.units.size()) << c.name;
    for (std::size_t i = 0; i < fromText.units.size(); ++i) {
      EXPECT_EQ(fromText.units[i].unitName, fromFile.units[i].unitName) << c.name;
      EXPECT_EQ(fromText.units[i].byteOffset, fromFile.units[i].byteOffset) << c.name;
      EXPECT_EQ(fromText.units[i].sampleCount, fromFile.units[i].sampleCount) << c.name;
      EXPECT_EQ(fromText.units[i].f0, fromFile.units[i].f0) << c.name;
    }
  }
  VoiceLibrary missingSamples;
  // The test expects -1 when the sample path names no file, even for a well-formed index.
  EXPECT_EQ(voiceLibraryLoadIndexText(&missingSamples, index, folder.file("none.n")), -1);
}

}  // namespace
}  // namespace engine
