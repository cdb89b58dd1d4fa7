/*
 * Checks that QVSynthesisRequests builds synthesis requests from a QVSongCreateHelper that holds a
 * tune, a singer and edited lyric lines. A line request carries the line's own draft, its
 * character range and its time span. A whole-song request joins every line's draft and leaves
 * range and times at zero. Both kinds must point at the chosen tune's and singer's files, and with
 * nothing chosen every path must be empty.
 */
#include "CreationFixtures.h"
#include "creation/QVSongCreateHelper.h"
#include "creation/QVSynthesisRequests.h"
#include "making/QVDownloadHelper.h"
#include "model/QVLyricModel.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class SynthesisRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tune and singer fixtures supply the file paths checked below, and the two lyric lines
    // feed only the whole-song request.
    state_.setTune(tunora::test::tuneFixture("t9"));
    state_.setSinger(tunora::test::singerFixture("g3"));
    // The whole song is sung from the words of every line.
    QVLyricLines lines;
    for (const QString& words : {QStringLiteral("我们"), QStringLiteral("唱歌吧")}) {
      lines.push_back(std::make_shared<QVLyricModel>());
      lines.back()->draft = words;
    }
    state_.setEditLyrics(lines);
    line_.startTime = 2.5;
    line_.endTime = 4.75;
    line_.startPosition = 3;
    line_.length = 2;
    // The lyric and the draft differ on purpose, so the expected lyrics show that the line request
    // reads draft and ignores lyric.
    line_.lyric = QStringLiteral("一闪");
    line_.draft = QStringLiteral("唱歌");
  }

  QVSongCreateHelper state_{QVDownloadHelper::shared()};
  QVLyricModel line_;
};

TEST_F(SynthesisRequestsTest, ALineIsSungFromItsOwnWordsOverItsPartOfTheTrack) {
  struct Case {
    const char* what;
    std::function<QVLirraHelper::Request()> build;
    QString lyrics;
    int rangeLocation;
    int rangeLength;
    double startTime;
    double endTime;
    bool isWhole;
  };
  // Each case pairs a builder with its expected fields. The whole song expects both drafts joined
  // in order, zero range and times, and isWhole set.
  const std::vector<Case> cases = {
      {"one line", [&] { return QVSynthesisRequests::lineRequest(state_, line_); }, "唱歌", 3, 2, 2.5, 4.75,
       false},
      {"the whole song", [&] { return QVSynthesisRequests::wholeSongRequest(state_); }, "我们唱歌吧", 0, 0, 0,
       0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QVLirraHelper::Request request = c.build();
    EXPECT_EQ(request.lyrics, c.lyrics);
    EXPECT_EQ(request.rangeLocation, c.rangeLocation);
    EXPECT_EQ(request.rangeLength, c.rangeLength);
    EXPECT_DOUBLE_EQ(request.startTime, c.startTime);
    EXPECT_DOUBLE_EQ(request.endTime, c.endTime);
    EXPECT_EQ(request.isWhole, c.isWhole);
    // The chosen tune's and singer's downloaded files, each in its place.
    EXPECT_TRUE(request.bgmPath.endsWith("/bgm.mp3")) << request.bgmPath.toStdString();
    EXPECT_TRUE(request.songPath.endsWith("/notes.n")) << request.songPath.toStdString();
    EXPECT_TRUE(request.voicePath.endsWith("/voice.n")) << request.voicePath.toStdString();
    EXPECT_TRUE(request.infPath.endsWith("/inf.n")) << request.infPath.toStdString();
  }
}

TEST_F(SynthesisRequestsTest, NothingChosenGivesNoFiles) {
  // clear() drops the tune and the singer, so neither builder has any file to point at. Lyrics and
  // times are not checked here.
  state_.clear();
  for (const QVLirraHelper::Request& request :
       {QVSynthesisRequests::lineRequest(state_, line_), QVSynthesisRequests::wholeSongRequest(state_)}) {
    EXPECT_TRUE(request.bgmPath.isEmpty());
    EXPECT_TRUE(request.songPath.isEmpty());
    EXPECT_TRUE(request.voicePath.isEmpty());
    EXPECT_TRUE(request.infPath.isEmpty());
  }
}

}  // namespace
