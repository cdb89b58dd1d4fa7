/*
 * Checks that reusing one RenderWorkspace across renders gives exactly what rendering without one
 * gives, for single notes and for whole songs. It also checks that a voice file replaced on disk
 * is read anew, that WindowTables still return correct small tables after very long ones, and that
 * SqueezedFrames runs split samples into maximal stretches of one frame. The fixture writes two
 * voice libraries into separate temporary folders and opens both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine_fixtures.h"
#include "synthesis/engine/Lyrics.h"
#include "synthesis/engine/NoteRenderer.h"
#include "synthesis/engine/SqueezedFrames.h"
#include "synthesis/engine/Synthesis.h"
#include "synthesis/engine/WindowTables.h"

namespace engine {
namespace {

using test::TempFolder;

// Two libraries in folders of their own: reading from the second must not read the first's file.
class EngineRenderWorkspace : public ::testing::Test {
 protected:
  // The ASSERTs at the end stop every test here if either library fails to open.
  void SetUp() override {
    writeFirstVoice(firstFolder, 1.0);
    test::VoiceFixture second(secondFolder);
    second.add(test::syllableUnit("la", 300.0, 500, 3000, 1000, 0.2)).write();
    firstLibrary = engineCreateVoice(firstFolder.file("inf.n"), firstFolder.file("voice.n"));
    secondLibrary = engineCreateVoice(second.indexPath(), second.voicePath());
    ASSERT_NE(firstLibrary, nullptr);
    ASSERT_NE(secondLibrary, nullptr);
  }

  // The first library's recordings at `loudness` times their level: the same index either way.
  static void writeFirstVoice(const TempFolder& folder, double loudness) {
    // Every unit keeps its name, pitch and marks at any loudness; only the sample levels scale
    // with it. "br" is built from noise directly rather than as a syllable.
    test::VoiceFixture(folder)
        .add(test::syllableUnit("la", 220.0, 2000, 12000, 4000, 0.5 * loudness))
        .add(test::syllableUnit("ka", 180.0, 3000, 6000, 2000, 0.9 * loudness))
        .add({"br", test::noise(8000, 0.3 * loudness), 0, 8000, 0.0})
        .add(test::syllableUnit("a-k", 200.0, 0, 3000, 1500, 0.5 * loudness))
        .write();
  }

  static const VoiceUnit& unit(const VoiceLibrary& library, const std::string& name) {
    return test::unitNamed(library, name);
  }

  TempFolder firstFolder;
  TempFolder secondFolder;
  // Both are filled by engineCreateVoice in SetUp and are non-null once it passes.
  VoiceLibraryPtr firstLibrary;
  VoiceLibraryPtr secondLibrary;
};

TEST_F(EngineRenderWorkspace, NotesRenderedInTurnWithOneWorkspaceEqualNotesRenderedAlone) {
  // Long notes before short ones, voiced before unvoiced, a transition, a breath and another
  // library: nothing of an earlier note may leak into a later one through the kept buffers.
  const struct {
    const char* name;
    bool second;
    const char* unitName;
    int32_t consonant;
    int32_t span;
    int32_t tail;
    int32_t fadeIn;
    bool transition;
    float pitch;
  } notes[] = {
      {"long la with transition", false, "la", 1500, 30000, 2500, 0, true, 220.0F},
      {"short unvoiced ka", false, "ka", 2500, 9000, 1200, 2500, false, 150.0F},
      {"breath", false, "br", 0, 12000, 0, 0, false, 0.0F},
      {"la with fade-in", false, "la", 800, 16000, 700, 1200, false, 260.0F},
      {"la of the second library", true, "la", 400, 7000, 300, 700, false, 330.0F},
      {"la of the first again", false, "la", 1000, 14000, 0, 300, true, 200.0F},
  };
  // One workspace serves every note in order, so anything it keeps from one note is present for
  // the next.
  RenderWorkspace workspace;
  for (const auto& note : notes) {
    const VoiceLibrary& library = note.second ? *secondLibrary : *firstLibrary;
    // One pitch and one dynamics value for each 441 samples of span, plus two. For a span of 30000
    // that is 30000 / 441 = 68, plus 2, giving 70 values, all at the note's pitch.
    const std::vector<float> pitch(static_cast<std::size_t>(note.span / 441 + 2), note.pitch);
    const std::vector<float> dynamics(pitch.size(), 0.8F);
    // The transition unit always comes from the first library, and both notes that ask for one are
    // first-library notes.
    const NoteRenderRequest request{library,
                                    unit(library, note.unitName),
                                    note.consonant,
                                    note.span,
                                    pitch,
                                    dynamics,
                                    note.tail,
                                    note.fadeIn,
                                    note.transition ? &unit(*firstLibrary, "a-k") : nullptr};
    // Both buffers start with the same nonzero contents, so the comparison also covers whatever
    // renderNote does with what the buffer already holds.
    std::vector<int16_t> alone(static_cast<std::size_t>(note.span), 100);
    std::vector<int16_t> inTurn(alone);
    ASSERT_EQ(renderNote(request, alone), 1) << note.name;
    ASSERT_EQ(renderNote(request, inTurn, workspace), 1) << note.name;
    EXPECT_EQ(inTurn, alone) << note.name;
  }
}

TEST_F(EngineRenderWorkspace, SongsSungInTurnWithOneWorkspaceEqualSongsSungAlone) {
  const std::string notesPath = firstFolder.file("notes.txt");
  test::writeText(notesPath, test::notesText(120, {test::FixtureNote{.start = 2, .length = 8},
                                                   test::FixtureNote{.start = 10, .length = 6, .row = 10}}));
  // Loads the score afresh on each call, so every song starts unsung. A null workspace selects the
  // synthesizeSong overload without one.
  const auto sing = [&](const VoiceLibrary& library, RenderWorkspace* workspace) {
    SongScorePtr score = engineLoadSong(notesPath);
    // An empty result on a failed load makes ASSERT_FALSE on the first song fail.
    if (score == nullptr) return std::vector<int16_t>{};
    EXPECT_EQ(engineSetLyrics(score.get(), &library, {"la", "ka"}, nullptr), 1);
    EXPECT_EQ(workspace != nullptr ? synthesizeSong(*score, *workspace) : synthesizeSong(*score), 1);
    return score->samples;
  };
  RenderWorkspace workspace;
  const std::vector<int16_t> alone = sing(*firstLibrary, nullptr);
  ASSERT_FALSE(alone.empty());
  EXPECT_EQ(sing(*firstLibrary, &workspace), alone);
  // A second song on the same workspace must still match, so nothing left from the first changes
  // it.
  EXPECT_EQ(sing(*firstLibrary, &workspace), alone) << "the second song with the kept workspace";

  // A new download moves its voice file over the old one: the next song reads the new file.
  TempFolder download;
  writeFirstVoice(download, 0.5);
  // The rename overwrites only the sample file; the index at inf.n stays as it was.
  std::filesystem::rename(download.file("voice.n"), firstFolder.file("voice.n"));
  const VoiceLibraryPtr replaced = engineCreateVoice(firstFolder.file("inf.n"), firstFolder.file("voice.n"));
  ASSERT_NE(replaced, nullptr);
  const std::vector<int16_t> replacedAlone = sing(*replaced, nullptr);
  // The new recordings are at half the level, so different output shows the new file was read.
  ASSERT_NE(replacedAlone, alone);
  // The workspace has served songs from the old file, yet it must give the same samples as a fresh
  // render of the new one.
  EXPECT_EQ(sing(*replaced, &workspace), replacedAlone);
}

TEST(EngineWindowTables, TablesStayRightWhenLongFadesMakeThemStartAfresh) {
  WindowTables tables;
  // r is cos(pi/4), which is about 0.7071.
  const double r = std::sqrt(0.5);
  // Each pass asks for a very long fade before the short tables, and the second pass's long fade
  // is shorter than the first's. The short tables are therefore checked after large ones have been
  // built, both times.
  for (const int64_t longFade : {1500000, 1000000}) {
    ASSERT_EQ(tables.halfCosine(longFade).size(), static_cast<std::size_t>(longFade));
    const std::span<const double> quarterSteps = tables.halfCosine(4);
    // halfCosine(4) should hold cos(pi*k/4) for k = 0 to 3, for example k = 1 gives r and k = 2
    // gives 0.
    const std::vector<double> expectedCosines{1.0, r, 0.0, -r};
    ASSERT_EQ(quarterSteps.size(), expectedCosines.size());
    for (std::size_t k = 0; k < expectedCosines.size(); ++k) {
      EXPECT_NEAR(quarterSteps[k], expectedCosines[k], 1e-12) << longFade << " entry " << k;
    }
    const std::span<const double> hamming = tables.hamming(2);
    // hamming(2) returns four weights, following 0.54 - 0.46*cos(2*pi*k/3): k = 0 gives 0.08, and
    // k = 1 gives 0.54 + 0.23 = 0.77.
    const std::vector<double> expectedWeights{0.08, 0.77, 0.77, 0.08};
    ASSERT_EQ(hamming.size(), expectedWeights.size());
    for (std::size_t k = 0; k < expectedWeights.size(); ++k) {
      EXPECT_NEAR(hamming[k], expectedWeights[k], 1e-12) << longFade << " weight " << k;
    }
  }
}

TEST(EngineSqueezedFrames, RunsEndExactlyWhereTheFrameOfASampleChanges) {
  // The lengths cover zero, one, 440 and 441. The consonant values are zero, inside the length, at
  // and just past its end, twice the length, and negative.
  const struct {
    int32_t length;
    int32_t consonant;
  } cases[] = {{0, 0},         {1, 0},         {440, 0},       {441, 0},      {20000, 0}, {20000, 3000},
               {20000, 19999}, {20000, 20001}, {20000, 40000}, {20000, -500}, {88201, 7}, {100000, 99000}};
  for (const auto& c : cases) {
    const SqueezedFrames frames(c.length, c.consonant);
    // end is one past the length, so the sample at index length is covered too.
    const int32_t end = c.length + 1;
    // Walks run by run. Each runEnd must move forward and stay within end, every sample in the run
    // must share one frame, and the next sample must differ, so each run is maximal.
    for (int32_t k = 0; k < end;) {
      const int32_t runEnd = frames.runEnd(k, end);
      ASSERT_GT(runEnd, k) << c.length << "/" << c.consonant;
      ASSERT_LE(runEnd, end);
      for (int32_t j = k; j < runEnd; ++j) {
        ASSERT_EQ(frames.at(j), frames.at(k)) << c.length << "/" << c.consonant << " at " << j;
      }
      if (runEnd < end) {
        ASSERT_NE(frames.at(runEnd), frames.at(k)) << c.length << "/" << c.consonant;
      }
      k = runEnd;
    }
  }
}

}  // namespace
}  // namespace engine
