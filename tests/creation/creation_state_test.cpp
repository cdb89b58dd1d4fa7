/*
 * Tests the state of a song being made, a QVSongCreateHelper built over a QVDownloadHelper. They
 * check that each tune and singer file gets a path under the data folder built from its file
 * model's id and name, and that an unsafe or missing id or name gives no path and no availability.
 * A tune or singer counts as available only when its real files exist. They also check that clear,
 * the narrower clears and setTune keep or forget the right fields, and that lyric lines are stored
 * as copies.
 */
#include "CreationFixtures.h"
#include "creation/QVSongCreateHelper.h"
#include "making/QVDownloadHelper.h"
#include "platform/FilePlaces.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using tunora::test::fileModel;
using tunora::test::singerFixture;
using tunora::test::tuneFixture;
using tunora::test::writeFile;

class CreationStateTest : public ::testing::Test {
 protected:
  // Files left by an earlier test would make the availability checks pass early, so every test
  // starts with empty tune and singer folders.
  void SetUp() override {
    QDir(QVSongCreateHelper::tuneDirectoryPath()).removeRecursively();
    QDir(QVSongCreateHelper::singerDirectoryPath()).removeRecursively();
  }
  QVDownloadHelper downloads;
  // Members are built in declaration order, so downloads exists before helper is built from it.
  QVSongCreateHelper helper{downloads};
};

TEST_F(CreationStateTest, FilePlacesLieInFoldersNamedByFileId) {
  helper.setTune(tuneFixture("t1"));
  helper.setSinger(singerFixture("s1"));
  const QString data = platform::FilePlaces::dataFolder();
  // For tune "t1" the bgm goes in a "t1-bgm" folder and the notes in "t1-notes". The singer's inf
  // and voice files share one "s1-sound" folder.
  EXPECT_EQ(helper.bgmPath(), data + "/tune/t1-bgm/bgm.mp3");
  EXPECT_EQ(helper.notesPath(), data + "/tune/t1-notes/notes.n");
  EXPECT_EQ(helper.infPath(), data + "/sound/s1-sound/inf.n");
  EXPECT_EQ(helper.voicePath(), data + "/sound/s1-sound/voice.n");
}

// Ids and names come from the server and must never lead outside the
// download folders.
TEST_F(CreationStateTest, UnsafeIdsAndNamesGiveNoPath) {
  // The cases are an empty segment, dot segments, separators of both kinds, ".." inside a name, an
  // embedded NUL and an absolute path. Each must give no path, whether it is a file id or a file
  // name.
  const QString unsafe[] = {"",    ".", "..", "../etc", "a/b", "a\\b", "x..y", QString("a") + QChar(0) + "b",
                            "/tmp"};
  for (const QString& segment : unsafe) {
    SCOPED_TRACE(segment.toStdString());
    auto tune = tuneFixture("t1");
    // The segment goes in as the bgm's id, the notes' name and the sound's id, so one pass checks
    // both parts of a path.
    tune->setBgm(fileModel(segment, "bgm.mp3"));
    tune->notes = fileModel("n1", segment);
    auto singer = singerFixture("s1");
    singer->sound = fileModel(segment, "voice.zip");
    helper.setTune(tune);
    helper.setSinger(singer);
    EXPECT_FALSE(helper.bgmPath());
    EXPECT_FALSE(helper.notesPath());
    EXPECT_FALSE(helper.infPath());
    EXPECT_FALSE(helper.voicePath());
    EXPECT_FALSE(helper.isTuneAvailable());
    EXPECT_FALSE(helper.isSingerAvailable());
  }
}

TEST_F(CreationStateTest, MissingFileModelsGiveNoPath) {
  auto tune = tuneFixture("t1");
  tune->notes.reset();
  tune->setBgm(nullptr);
  helper.setTune(tune);
  auto singer = singerFixture("s1");
  // Only the sound's id is reset and the model stays, so the singer's files have no folder to lie
  // in.
  singer->sound->_id.reset();
  helper.setSinger(singer);
  EXPECT_FALSE(helper.bgmPath());
  EXPECT_FALSE(helper.notesPath());
  EXPECT_FALSE(helper.infPath());
}

TEST_F(CreationStateTest, TuneIsAvailableOnlyWithBothFilesAsFiles) {
  helper.setTune(tuneFixture("t1"));
  EXPECT_FALSE(helper.isTuneAvailable());
  ASSERT_TRUE(writeFile(*helper.bgmPath()));
  EXPECT_FALSE(helper.isTuneAvailable());
  // A folder at the notes path must not count as the notes file.
  ASSERT_TRUE(QDir().mkpath(*helper.notesPath()));  // a folder in the file's place
  EXPECT_FALSE(helper.isTuneAvailable());
  ASSERT_TRUE(QDir(*helper.notesPath()).removeRecursively());
  ASSERT_TRUE(writeFile(*helper.notesPath()));
  EXPECT_TRUE(helper.isTuneAvailable());
}

TEST_F(CreationStateTest, SingerIsAvailableOnlyWithInfAndVoiceFiles) {
  helper.setSinger(singerFixture("s1"));
  ASSERT_TRUE(writeFile(*helper.infPath()));
  EXPECT_FALSE(helper.isSingerAvailable());
  ASSERT_TRUE(writeFile(*helper.voicePath()));
  EXPECT_TRUE(helper.isSingerAvailable());
  // Both files are still on disk, but without a singer there are no paths to check.
  helper.clearSinger();
  EXPECT_FALSE(helper.isSingerAvailable());
}

TEST_F(CreationStateTest, SettingTheTuneTakesItsLyricAndNullIsIgnored) {
  auto tune = tuneFixture("t1");
  helper.setTune(tune);
  EXPECT_EQ(helper.tune(), tune);
  EXPECT_EQ(helper.lyric, tune->lrc);
  // Null arguments are ignored, so the tune stays set and the singer stays null.
  helper.setTune(nullptr);
  helper.setSinger(nullptr);
  EXPECT_EQ(helper.tune(), tune);
  EXPECT_EQ(helper.singer(), nullptr);
}

TEST_F(CreationStateTest, ClearForgetsTheSongButKeepsMixAndCancelClosure) {
  int cancelled = 0;
  helper.setTune(tuneFixture("t1"));
  helper.setSinger(singerFixture("s1"));
  helper.eventId = "e1";
  helper.setEditLyrics({std::make_shared<QVLyricModel>()});
  helper.audio = fileModel("a", "song.m4a");
  helper.coverImage = QImage(4, 4, QImage::Format_RGB32);
  helper.hasShowDownloadPregress = true;
  helper.hasMixed = true;
  helper.cancelBlock = [&] { ++cancelled; };

  helper.clear();
  EXPECT_EQ(helper.tune(), nullptr);
  EXPECT_EQ(helper.singer(), nullptr);
  EXPECT_FALSE(helper.eventId || helper.lyric);
  EXPECT_TRUE(helper.editLyrics().empty());
  EXPECT_EQ(helper.audio, nullptr);
  EXPECT_TRUE(helper.coverImage.isNull());
  EXPECT_FALSE(helper.hasShowDownloadPregress);
  // clear keeps hasMixed and cancelBlock, and the kept closure still runs exactly once.
  EXPECT_TRUE(helper.hasMixed);
  ASSERT_TRUE(helper.cancelBlock);
  helper.cancelBlock();
  EXPECT_EQ(cancelled, 1);
}

TEST_F(CreationStateTest, ClearFamilyForgetsOnlyItsOwnField) {
  helper.setTune(tuneFixture("t1"));
  helper.setSinger(singerFixture("s1"));
  helper.setEditLyrics({std::make_shared<QVLyricModel>()});
  helper.clearTune();
  EXPECT_EQ(helper.tune(), nullptr);
  EXPECT_NE(helper.singer(), nullptr);
  // clearTune leaves the lyric it took from the tune.
  EXPECT_TRUE(helper.lyric);
  EXPECT_FALSE(helper.editLyrics().empty());
  helper.clearEditLyrics();
  EXPECT_TRUE(helper.editLyrics().empty());
  EXPECT_NE(helper.singer(), nullptr);
}

// The editor hands its lines on and keeps typing into them; what was handed
// on must not change with it, nor with what a reader does to its copy.
TEST_F(CreationStateTest, TheLinesAreKeptAsValues) {
  QVLyricLines typed;
  for (const QString& words : {QStringLiteral("我们"), QStringLiteral("唱歌吧")}) {
    typed.push_back(std::make_shared<QVLyricModel>());
    typed.back()->draft = words;
  }
  // The null between the two lines is dropped, so the joined text is "我们" followed by "唱歌吧".
  typed.insert(typed.begin() + 1, nullptr);
  helper.setEditLyrics(typed);
  EXPECT_EQ(helper.editLyric(), "我们唱歌吧");
  ASSERT_EQ(helper.editLyrics().size(), 2u) << "a missing line is left out";

  // Neither the caller's line nor the returned line changes the stored text. This shows the models
  // are copied both when stored and when read.
  typed.front()->draft = QStringLiteral("你们");
  helper.editLyrics().back()->draft = QStringLiteral("跳舞");
  EXPECT_EQ(helper.editLyric(), "我们唱歌吧");
  EXPECT_NE(helper.editLyrics().front(), typed.front());
}

}  // namespace
