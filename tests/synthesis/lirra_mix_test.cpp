/*
 * Tests the audio layer under the helper: probing and decoding backing tracks, mixing with
 * AudioComposition, and turning audio errors into LirraError. Tracks are added with a start and a
 * duration, each add returning an empty optional on success or an error, and exportM4a writes the
 * summed tracks as AAC. The tests check frame-exact decoding for three formats, full-volume
 * summing, a mix as long as its longest track, refused tracks, and exports that fail, including
 * one cut short by a file size limit, leaving no file behind.
 */
#include "lirra_support.h"
#include "synthesis/AudioComposition.h"
#include "synthesis/LirraError.h"

#include <QTemporaryDir>

#include <sys/resource.h>

#include <csignal>

#include <gtest/gtest.h>

namespace {

using lirra::test::decode;
using lirra::test::expectAacLasting;
using lirra::test::fixture;
using lirra::test::kBackingSeconds;
using lirra::test::rms;
using lirra::test::writeSineWave;
using synthesis::AudioComposition;
using synthesis::AudioFileInfo;

class LirraMixTest : public ::testing::Test {
 protected:
  // Paths inside a per-test temporary folder; out() is the export target.
  QString file(const char* name) const { return folder.filePath(name); }
  std::string out() const { return file("mix.m4a").toStdString(); }

  QTemporaryDir folder;
};

struct BackingCase {
  const char* file;
  const char* codec;
};

void PrintTo(const BackingCase& backing, std::ostream* out) { *out << backing.file; }

class LirraBackingFormatTest : public ::testing::TestWithParam<BackingCase> {};

TEST_P(LirraBackingFormatTest, DecodesTheRequestedSpanFrameExact) {
  const QString path = fixture(GetParam().file);
  const auto info = synthesis::probeAudioFile(path.toStdString());
  ASSERT_TRUE(std::holds_alternative<AudioFileInfo>(info));
  EXPECT_EQ(std::get<AudioFileInfo>(info).codec, GetParam().codec);
  // The reported duration must lie within 0.06 s of the fixture length for each codec.
  EXPECT_NEAR(std::get<AudioFileInfo>(info).duration, kBackingSeconds, 0.06);

  // The third argument is a duration: 4.5 s from 2.5 s must give exactly 4.5 * 44100 = 198450
  // frames.
  const auto span = decode(path, 2.5, 4.5);
  EXPECT_EQ(span.left.size(), 4.5 * 44100);
  EXPECT_GT(rms(span.left, 0, span.left.size()), 0.05);
  // A span running past the end stops with the file.
  EXPECT_NEAR(decode(path, 10, 5).seconds(), kBackingSeconds - 10, 0.06);
}

INSTANTIATE_TEST_SUITE_P(Formats, LirraBackingFormatTest,
                         ::testing::Values(BackingCase{"backing.wav", "pcm_s16le"},
                                           BackingCase{"backing.mp3", "mp3"},
                                           BackingCase{"backing.m4a", "aac"}),
                         [](const auto& info) { return std::string(info.param.codec); });

TEST_F(LirraMixTest, DecodingStartsAtTheStartTimeToTheSample) {
  // A 1 kHz tone has a zero crossing every 22.05 samples; starting at 0.5 s
  // lands exactly on sample 22050, where the sine is 0 and rising.
  writeSineWave(file("tone.wav"), 1.0, 1000, 0.5);
  const auto audio = decode(file("tone.wav"), 0.5, 0.25);
  // 0.25 s at 44100 Hz gives 11025 frames.
  ASSERT_EQ(audio.left.size(), 11025u);
  EXPECT_NEAR(audio.left[0], 0.0, 1e-4);
  // Sample 5 must follow a sine that starts at phase zero with amplitude 0.5.
  EXPECT_NEAR(audio.left[5], 0.5 * std::sin(2 * std::numbers::pi * 1000 * 5 / 44100), 1e-3);
}

TEST_F(LirraMixTest, TracksAreAddedAtFullVolumeFromTimeZero) {
  // The same tone in two files, started at different points of the same
  // phase: summed, they double the level (an averaging mix would keep it).
  writeSineWave(file("a.wav"), 2.0, 441, 0.2);
  writeSineWave(file("b.wav"), 3.0, 441, 0.2);
  AudioComposition composition;
  // addTrack returns an empty optional on success, hence ASSERT_FALSE.
  ASSERT_FALSE(composition.addTrack(file("a.wav").toStdString(), 0, 2.0));
  ASSERT_FALSE(composition.addTrack(file("b.wav").toStdString(), 1.0, 2.0));  // 441 Hz: 1 s is whole periods
  ASSERT_FALSE(composition.exportM4a(out()));

  expectAacLasting(QString::fromStdString(out()), 2.0);
  const auto mix = decode(QString::fromStdString(out()));
  // rms takes a start and a count: frames 22050 to 66150. Two 0.2 tones summed reach 0.4, whose
  // RMS is 0.4 / √2 ≈ 0.283.
  EXPECT_NEAR(rms(mix.left, 22050, 44100), 0.4 / std::sqrt(2.0), 0.01);
  EXPECT_NEAR(rms(mix.right, 22050, 44100), 0.4 / std::sqrt(2.0), 0.01);
}

TEST_F(LirraMixTest, TheMixLastsAsLongAsItsLongestTrack) {
  writeSineWave(file("short.wav"), 1.0, 441, 0.3);
  writeSineWave(file("long.wav"), 3.0, 441, 0.3);
  AudioComposition composition;
  // A 1 s file given a 2.5 s duration is accepted and ends where the file ends.
  ASSERT_FALSE(composition.addTrack(file("short.wav").toStdString(), 0, 2.5));
  ASSERT_FALSE(composition.addTrack(file("long.wav").toStdString(), 0, 2.5));
  ASSERT_FALSE(composition.exportM4a(out()));
  expectAacLasting(QString::fromStdString(out()), 2.5);
  const auto mix = decode(QString::fromStdString(out()));
  // Both tones while the short one lasts, then the long one alone.
  EXPECT_NEAR(rms(mix.left, 11025, 22050), 0.6 / std::sqrt(2.0), 0.01);
  // 55125 frames is 1.25 s, so this window of 44100 frames covers 1.25 s to 2.25 s, after the
  // short file has ended.
  EXPECT_NEAR(rms(mix.left, 55125, 44100), 0.3 / std::sqrt(2.0), 0.01);
}

struct TrackFailure {
  const char* name;
  // Selects whether the track path is left absent, filled with content, or written as a 1 s tone.
  enum { kMissing, kContent, kAudio } file;
  QByteArray content;  // for kContent
  double start;
  double duration;
};

void PrintTo(const TrackFailure& failure, std::ostream* out) { *out << failure.name; }

class LirraTrackFailureTest : public ::testing::TestWithParam<TrackFailure> {};

TEST_P(LirraTrackFailureTest, IsRefusedWithAMessage) {
  const TrackFailure& track = GetParam();
  QTemporaryDir folder;
  const QString path = folder.filePath("track");
  if (track.file == TrackFailure::kAudio) writeSineWave(path, 1.0, 441, 0.2);
  if (track.file == TrackFailure::kContent) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(track.content);
  }
  AudioComposition composition;
  const auto failure = composition.addTrack(path.toStdString(), track.start, track.duration);
  ASSERT_TRUE(failure);
  EXPECT_FALSE(failure->message.empty());
  // A refused track must not be counted in the composition.
  EXPECT_EQ(composition.trackCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, LirraTrackFailureTest,
                         ::testing::Values(TrackFailure{"Missing", TrackFailure::kMissing, {}, 0, 1},
                                           TrackFailure{"Empty", TrackFailure::kContent, "", 0, 1},
                                           TrackFailure{"Text", TrackFailure::kContent, "no audio here\n", 0,
                                                        1},
                                           TrackFailure{"NegativeDuration", TrackFailure::kAudio, {}, 0, -1},
                                           TrackFailure{"ZeroDuration", TrackFailure::kAudio, {}, 0, 0},
                                           TrackFailure{"NegativeStart", TrackFailure::kAudio, {}, -1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LirraMixTest, AFailedExportLeavesNoFile) {
  writeSineWave(file("a.wav"), 0.5, 441, 0.2);
  AudioComposition composition;
  ASSERT_FALSE(composition.addTrack(file("a.wav").toStdString(), 0, 0.5));
  // The folder named in the path is never created, so the export cannot open its file.
  const QString target = file("missing-folder/mix.m4a");
  const auto failure = composition.exportM4a(target.toStdString());
  ASSERT_TRUE(failure);
  EXPECT_LT(failure->code, 0);
  EXPECT_FALSE(QFile::exists(target));
}

// Holds every file this process writes to `bytes` (writes past it fail instead of raising a signal)
// until the end of the scope.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous_;
    limited.rlim_cur = bytes;
    applied_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousSignal_);
  }
  // Not copyable, since each copy would restore the limit and the handler again when destroyed.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool applied() const { return applied_; }

 private:
  rlimit previous_{};
  void (*previousSignal_)(int) = SIG_DFL;
  bool applied_ = false;
};

TEST_F(LirraMixTest, AnExportCutShortByAFullDiskLeavesNoFile) {
  // Ten seconds of AAC take about 160 KB; the disk "fills" after 16 KB.
  writeSineWave(file("a.wav"), 10.0, 441, 0.2);
  AudioComposition composition;
  ASSERT_FALSE(composition.addTrack(file("a.wav").toStdString(), 0, 10.0));
  std::optional<synthesis::AudioError> failure;
  {
    const FileSizeLimit limit(16 * 1024);
    ASSERT_TRUE(limit.applied());
    failure = composition.exportM4a(out());
  }
  ASSERT_TRUE(failure);
  EXPECT_LT(failure->code, 0);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(out())));
}

// An export failure reaches the wrapper's callers with its code and its
// text, whatever language the text is in.
TEST(LirraErrorTest, AnAudioFailureKeepsItsCodeAndText) {
  struct Case {
    synthesis::AudioError audio;
    LirraError expected;
  };
  // Negative codes keep the FFmpeg domain with code and text as given; code 0 becomes the tunora
  // domain with kExportFailed, and its text stays unchanged.
  const Case cases[] = {
      {{-2, "No such file or directory"}, {"FFmpeg", -2, "No such file or directory"}},
      {{-28, "No space left on device"}, {"FFmpeg", -28, "No space left on device"}},
      {{0, "无法写入 mix.m4a"}, {"tunora", LirraError::kExportFailed, QStringLiteral("无法写入 mix.m4a")}},
  };
  for (const Case& entry : cases) {
    // Labels any failure with the message of the case being checked.
    SCOPED_TRACE(entry.audio.message);
    EXPECT_EQ(LirraError::fromAudio(entry.audio), entry.expected);
  }
}

}  // namespace
