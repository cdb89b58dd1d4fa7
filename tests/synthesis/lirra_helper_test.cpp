/*
 * Tests QVLirraHelper, the shared object that sings a notes file with lyrics and a voice library
 * into a vocal WAV (temp.wav) and mixes it over a backing track into mix.m4a inside the data
 * folder. Each test points the helper at a fresh temporary folder, submits a Request built from
 * fixtures, and gathers the callbacks in an Outcome. A request whose start and end times are equal
 * answers with the vocal before returning, and the fixture uses this to drain pending exports
 * between checks. A named pipe used as the voice index holds a request inside synthesis, so tests
 * can check how other requests are refused while one runs.
 */
#include "engine_fixtures.h"
#include "lirra_support.h"
#include "synthesis/QVLirraHelper.h"
#include "synthesis/engine/Engine.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <latch>
#include <limits>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using lirra::test::decode;
using lirra::test::expectAacLasting;
using lirra::test::fixture;
using lirra::test::kLineLyrics;
using lirra::test::littleEndian;
using lirra::test::readAll;
using lirra::test::waveSamples;

// Collects the callbacks of one request, from whichever thread they come.
class Outcome {
 public:
  // The returned callback captures this, so the Outcome must outlive every request that may still
  // call it; each call appends the path and counts one call.
  QVLirraHelper::SuccessBlock success() {
    return [this](const QString& path) { record([&] { successes_.push_back(path); }); };
  }
  QVLirraHelper::FailBlock fail() {
    return [this](const LirraError& error) { record([&] { failures_.push_back(error); }); };
  }

  // Waits for the first callback; false when none comes in time.
  [[nodiscard]] bool wait(std::chrono::seconds limit = 60s) {
    // With a predicate, wait_for also returns true at once for a callback that arrived before wait
    // was called, and returns false only when the limit passes with no call at all.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return calls_ > 0; });
  }
  int calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<QString> successes() const {
    std::lock_guard lock(mutex_);
    return successes_;
  }
  std::vector<LirraError> failures() const {
    std::lock_guard lock(mutex_);
    return failures_;
  }

 private:
  // The change, the count and the wake-up happen under one lock, so a waiter that sees calls_ > 0
  // also sees the recorded path or error.
  template <typename Change>
  void record(Change change) {
    std::lock_guard lock(mutex_);
    change();
    ++calls_;
    changed_.notify_all();
  }

  // Mutable so the const accessors can lock it.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int calls_ = 0;
  std::vector<QString> successes_;
  std::vector<LirraError> failures_;
};

// The backing file name is the only parameter, so the format test can swap backing.wav for the mp3
// or m4a fixture; start and end times stay at the Request's defaults.
QVLirraHelper::Request wholeSong(const char* backing = "backing.wav") {
  QVLirraHelper::Request request;
  request.bgmPath = fixture(backing);
  request.lyrics = kLineLyrics;
  request.isWhole = true;
  request.infPath = fixture("inf.n");
  request.voicePath = fixture("voice.n");
  request.songPath = fixture("line.txt");
  return request;
}

// Note lines 3 to 5 (yi, qi and a rest), under 2.0 s to 4.5 s of the backing track.
QVLirraHelper::Request linePreview() {
  QVLirraHelper::Request request = wholeSong();
  request.lyrics = QStringLiteral("一起");
  request.isWhole = false;
  // The first test checks this vocal against engineLoadSongRange(path, 3, 6), so location 3 with
  // length 3 matches those bounds.
  request.rangeLocation = 3;
  request.rangeLength = 3;
  // The span 2.0 s to 4.5 s gives the 2.5 s mix that the tests expect.
  request.startTime = 2.0;
  request.endTime = 4.5;
  return request;
}

// One shared helper serves every test, so each test must set its folder and leave no request
// running behind it.
QVLirraHelper& helper() { return QVLirraHelper::shared(); }

class LirraHelperTest : public ::testing::Test {
 protected:
  // A fresh folder per test keeps mix.m4a and temp.wav of one test from being seen by the next.
  void SetUp() override {
    ASSERT_TRUE(data.isValid());
    helper().setDataFolder(data.path());
  }

  // Runs a request that must be accepted and waits for its callback.
  void carryOut(const QVLirraHelper::Request& request, Outcome& outcome) {
    // The request must be accepted, and its first callback must arrive within the default 60 s
    // limit.
    ASSERT_TRUE(helper().mixSongWithBGMPath(request, outcome.success(), outcome.fail()));
    ASSERT_TRUE(outcome.wait());
    // A following request waits for every export, so after it no late
    // callback of the first can still arrive. It writes elsewhere.
    QTemporaryDir elsewhere;
    // The draining request writes its own temp.wav into a throwaway folder so the vocal under test
    // stays intact; the folder is restored before any assertion, so a failed assertion cannot
    // leave the helper pointing at a folder deleted when elsewhere goes out of scope.
    helper().setDataFolder(elsewhere.path());
    Outcome later;
    QVLirraHelper::Request direct = linePreview();
    // Equal start and end times make this request answer on this thread before it returns, which
    // is why its count can be checked right away.
    direct.endTime = direct.startTime;
    const bool accepted = helper().mixSongWithBGMPath(direct, later.success(), later.fail());
    helper().setDataFolder(data.path());
    ASSERT_TRUE(accepted);
    ASSERT_EQ(later.calls(), 1);
  }

  QString mixPath() const { return data.filePath("mix.m4a"); }
  QString tempPath() const { return data.filePath("temp.wav"); }

  QTemporaryDir data;
};

// The vocal as the engine scores it: its header declares every sample, the
// samples delivered may stop up to one frame short, and left equals right.
void expectVocalOfScore(const QByteArray& wave, const engine::SongScore& score) {
  // A canonical WAV header is 44 bytes: the data length sits at offset 40, and the RIFF size at
  // offset 4 is that length plus 36.
  ASSERT_GE(wave.size(), 44);
  const uint32_t declared = littleEndian(wave, 40, 4);
  // Four bytes per frame, two 16-bit channels, so a score of 1000 samples declares 4000 data
  // bytes.
  EXPECT_EQ(declared, uint32_t(score.sampleCount) * 4);
  EXPECT_EQ(littleEndian(wave, 4, 4), declared + 36);
  EXPECT_LE(uint32_t(wave.size()), 44 + declared);
  // At most 441 frames, 441 * 4 = 1764 bytes, may be missing from the data actually written.
  EXPECT_GE(uint32_t(wave.size()), 44 + declared - 441 * 4);
  const std::vector<int16_t> samples = waveSamples(wave);
  size_t unequal = 0, loud = 0;
  // Samples are interleaved left, right, so stepping by two compares each frame's pair.
  for (size_t i = 0; i + 1 < samples.size(); i += 2) {
    unequal += samples[i] != samples[i + 1];
    loud += std::abs(samples[i]) > 1000;
  }
  EXPECT_EQ(unequal, 0u);
  // loud counts left samples only, so more than a twentieth of all samples means more than a tenth
  // of the left channel.
  EXPECT_GT(loud, samples.size() / 20) << "the vocal is (nearly) silent";
}

TEST_F(LirraHelperTest, LinePreviewSingsTheRangeOverItsSpanOfTheBackingTrack) {
  Outcome outcome;
  carryOut(linePreview(), outcome);
  ASSERT_EQ(outcome.successes(), std::vector<QString>{mixPath()});
  EXPECT_TRUE(outcome.failures().empty());
  // 4.5 s minus 2.0 s gives 2.5 s.
  expectAacLasting(mixPath(), 2.5);

  const auto score = engine::engineLoadSongRange(fixture("line.txt").toStdString(), 3, 6);
  ASSERT_TRUE(score);
  expectVocalOfScore(readAll(tempPath()), *score);
  // A range starts with its first note: the vocal sounds within its first 0.2 s.
  const auto vocal = decode(tempPath(), 0, 0.2);
  EXPECT_GT(lirra::test::rms(vocal.left, 0, vocal.left.size()), 0.01);
}

class LirraWholeSongTest : public LirraHelperTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LirraWholeSongTest, EndTimeZeroTakesTheWholeBackingTrack) {
  const QString backing = fixture(GetParam());
  const auto info = synthesis::probeAudioFile(backing.toStdString());
  ASSERT_TRUE(std::holds_alternative<synthesis::AudioFileInfo>(info));
  // The expected length is the smaller of the length the file reports and the length it decodes
  // to, so whichever is shorter sets the mix length.
  const double expected =
      std::min(std::get<synthesis::AudioFileInfo>(info).duration, decode(backing).seconds());

  Outcome outcome;
  carryOut(wholeSong(GetParam()), outcome);
  ASSERT_EQ(outcome.successes(), std::vector<QString>{mixPath()});
  expectAacLasting(mixPath(), expected);
  const auto score = engine::engineLoadSong(fixture("line.txt").toStdString());
  ASSERT_TRUE(score);
  expectVocalOfScore(readAll(tempPath()), *score);
}

INSTANTIATE_TEST_SUITE_P(Backings, LirraWholeSongTest,
                         ::testing::Values("backing.wav", "backing.mp3", "backing.m4a"),
                         [](const auto& info) { return QString(info.param).section('.', 1).toStdString(); });

// The preview is the mix as plain PCM, told before the M4A is encoded, and
// asking for it leaves the M4A byte for byte as it was.
TEST_F(LirraHelperTest, APreviewComesBeforeTheMixAndLeavesItAsItWas) {
  // A run without a preview gives the reference bytes of mix.m4a.
  Outcome plain;
  carryOut(wholeSong(), plain);
  ASSERT_EQ(plain.successes(), std::vector<QString>{mixPath()});
  const QByteArray mixWithoutPreview = readAll(mixPath());

  QVLirraHelper::Request request = wholeSong();
  request.previewPath = data.filePath("preview.wav");
  Outcome outcome;
  std::vector<QString> previews;
  // Stays -1 if the preview callback never runs; otherwise it holds the Outcome's call count at
  // preview time, and 0 means the preview came before success or failure.
  int callbacksBeforePreview = -1;
  request.previewBlock = [&](const QString& path) {
    previews.push_back(path);
    callbacksBeforePreview = outcome.calls();
  };
  carryOut(request, outcome);
  ASSERT_EQ(outcome.successes(), std::vector<QString>{mixPath()});
  ASSERT_EQ(previews, std::vector<QString>{request.previewPath});
  EXPECT_EQ(callbacksBeforePreview, 0);
  EXPECT_EQ(readAll(mixPath()), mixWithoutPreview);

  const auto info = synthesis::probeAudioFile(request.previewPath.toStdString());
  ASSERT_TRUE(std::holds_alternative<synthesis::AudioFileInfo>(info));
  EXPECT_EQ(std::get<synthesis::AudioFileInfo>(info).codec, "pcm_s16le");
  const auto preview = decode(request.previewPath);
  const auto mix = decode(mixPath());
  // The preview must match the backing track's length to within one sample at 44100 Hz.
  EXPECT_NEAR(preview.seconds(), decode(fixture("backing.wav")).seconds(), 1.0 / 44100);
  // The same sound, sample by sample, up to the AAC coding's error: the
  // backing track alone would differ by most of the mix's level.
  ASSERT_GE(mix.left.size(), preview.left.size());
  std::vector<float> difference(preview.left.size());
  for (size_t i = 0; i < difference.size(); ++i) difference[i] = preview.left[i] - mix.left[i];
  // The left channels must differ by less than a quarter of the mix's own level, over the
  // preview's length.
  EXPECT_LT(lirra::test::rms(difference, 0, difference.size()),
            0.25 * lirra::test::rms(mix.left, 0, preview.left.size()));
}

TEST_F(LirraHelperTest, WholeSongWithAnEndTimeTakesThatSpan) {
  QVLirraHelper::Request request = wholeSong();
  request.startTime = 1.0;
  // A whole-song request from 1.0 s to 4.0 s must give a 3.0 s mix.
  request.endTime = 4.0;
  Outcome outcome;
  carryOut(request, outcome);
  ASSERT_EQ(outcome.successes(), std::vector<QString>{mixPath()});
  expectAacLasting(mixPath(), 3.0);
}

TEST_F(LirraHelperTest, EqualTimesAnswerTheVocalAtOnceWithoutMixing) {
  QVLirraHelper::Request request = linePreview();
  request.endTime = request.startTime;
  Outcome outcome;
  // No carryOut here: this request is answered before it returns, so there is nothing to wait for.
  ASSERT_TRUE(helper().mixSongWithBGMPath(request, outcome.success(), outcome.fail()));
  EXPECT_EQ(outcome.successes(), std::vector<QString>{tempPath()});  // before the answer
  EXPECT_EQ(outcome.calls(), 1);
  EXPECT_EQ(helper().tempMusicPath(), tempPath());
  EXPECT_EQ(helper().mixSongPath(), mixPath());
  // An answer given this way mixes nothing, so no mix.m4a appears.
  EXPECT_FALSE(QFile::exists(mixPath()));
  // More than the 44-byte header means the vocal holds samples.
  EXPECT_GT(readAll(tempPath()).size(), 44);
}

TEST_F(LirraHelperTest, ARequestReplacesTheEarlierMix) {
  Outcome first;
  carryOut(wholeSong(), first);
  ASSERT_TRUE(QFile::exists(mixPath()));
  QVLirraHelper::Request request = linePreview();
  request.endTime = request.startTime;
  Outcome second;
  ASSERT_TRUE(helper().mixSongWithBGMPath(request, second.success(), second.fail()));
  // Even a request that does not mix removes the mix.m4a left by the request before it.
  EXPECT_FALSE(QFile::exists(mixPath()));
}

// One way to spoil an otherwise valid linePreview request: name labels the test, spoil changes the
// request, code is the error it must produce.
struct RequestFailure {
  const char* name;
  void (*spoil)(QVLirraHelper::Request&);
  LirraError::Code code;
};

// Lets gtest print the case by name instead of by its raw bytes.
void PrintTo(const RequestFailure& failure, std::ostream* out) { *out << failure.name; }

class LirraRequestFailureTest : public LirraHelperTest,
                                public ::testing::WithParamInterface<RequestFailure> {};

TEST_P(LirraRequestFailureTest, EndsThroughTheFailureCallback) {
  // A vocal written in advance at temp.wav lets the test check that a failed request does not
  // leave an earlier vocal in place.
  const QByteArray staleVocal = "an earlier request's vocal";
  QFile stale(tempPath());
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly) && stale.write(staleVocal) == staleVocal.size());
  stale.close();
  QVLirraHelper::Request request = linePreview();
  GetParam().spoil(request);
  Outcome outcome;
  ASSERT_TRUE(helper().mixSongWithBGMPath(request, outcome.success(), outcome.fail()));
  ASSERT_EQ(outcome.calls(), 1);  // on the caller's thread, before the answer
  ASSERT_EQ(outcome.failures().size(), 1u);
  const LirraError error = outcome.failures().front();
  EXPECT_EQ(error.domain, "tunora");
  EXPECT_EQ(error.code, GetParam().code);
  EXPECT_FALSE(error.description.isEmpty());
  // The helper must not stay busy after a failure, or the next request would be refused.
  EXPECT_FALSE(helper().isMixing());
  EXPECT_FALSE(QFile::exists(mixPath()));
  // If temp.wav was removed the check is skipped; if it is still there it must no longer hold the
  // stale text.
  if (stale.open(QIODevice::ReadOnly)) {
    EXPECT_NE(stale.readAll(), staleVocal) << "the stale vocal is still there";
  }

  Outcome next;  // the failed request left nothing in the way
  carryOut(linePreview(), next);
  EXPECT_EQ(next.successes().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LirraRequestFailureTest,
    ::testing::Values(
        RequestFailure{"MissingIndex", [](auto& r) { r.infPath += ".missing"; },
                       LirraError::kVoiceLibraryUnreadable},
        RequestFailure{"MissingSamples", [](auto& r) { r.voicePath += ".missing"; },
                       LirraError::kVoiceLibraryUnreadable},
        RequestFailure{"IndexShorterThanAnnounced", [](auto& r) { r.infPath = fixture("line.txt"); },
                       LirraError::kVoiceLibraryUnreadable},
        RequestFailure{"MissingNotes", [](auto& r) { r.songPath += ".missing"; },
                       LirraError::kNotesUnreadable},
        RequestFailure{"RangePastTheLastNote", [](auto& r) { r.rangeLocation = 7; },
                       LirraError::kNotesUnreadable},
        RequestFailure{"MissingBackingTrack", [](auto& r) { r.bgmPath += ".missing"; },
                       LirraError::kTrackNotAdded},
        RequestFailure{"BackingTrackWithoutAudio", [](auto& r) { r.bgmPath = fixture("line.txt"); },
                       LirraError::kTrackNotAdded},
        RequestFailure{"WholeSongEndingBeforeItsStart",
                       [](auto& r) {
                         r.isWhole = true;
                         r.startTime = 3;
                         r.endTime = 1;
                       },
                       LirraError::kTrackNotAdded},
        RequestFailure{"InfiniteEnd", [](auto& r) { r.endTime = std::numeric_limits<double>::infinity(); },
                       LirraError::kUnusableSpan},
        RequestFailure{"StartIsNotANumber",
                       [](auto& r) { r.startTime = std::numeric_limits<double>::quiet_NaN(); },
                       LirraError::kUnusableSpan},
        RequestFailure{"NegativeStart", [](auto& r) { r.startTime = -1; }, LirraError::kUnusableSpan},
        RequestFailure{"LatinLyrics", [](auto& r) { r.lyrics = QStringLiteral("yi qi"); },
                       LirraError::kUnsingableLyrics},
        RequestFailure{"PunctuatedLyrics", [](auto& r) { r.lyrics = QStringLiteral("一，起"); },
                       LirraError::kUnsingableLyrics}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LirraHelperTest, NotesFailuresNameTheirCause) {
  // Writes a notes text into the test's folder and returns its path.
  const auto writeNotes = [this](const QString& name, const std::string& text) {
    QFile file(data.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text.data(), qint64(text.size())) > 0);
    return file.fileName();
  };
  using engine::test::FixtureNote;
  // A file holding one note that starts at 20000 must be refused as longer than 20 minutes.
  const QString tooLong = writeNotes("long.txt", engine::test::notesText(120, {FixtureNote{.start = 20000}}));
  // Sung, the third note's overlap once asked for a span of 8 GiB.
  std::string vast = engine::test::notesText(
      240, {FixtureNote{.start = 0, .length = 4}, FixtureNote{.start = 4, .length = 4},
            FixtureNote{.start = 8, .length = 4, .overlap = 777}});
  // The overlap is written as 777 and then swapped for 1e30 in the text; the spaces around it keep
  // the search from matching part of a longer number.
  vast.replace(vast.find(" 777 "), 5, " 1e30 ");
  const QString vastOverlap = writeNotes("vast.txt", vast);
  const struct {
    const char* name;
    QString songPath;
    int rangeLocation;
    int rangeLength;  // 0: the whole file
    QString cause;
  } cases[] = {
      {"missing file", data.filePath("absent.txt"), 0, 0, "cannot load the notes file"},
      {"range past the last line", fixture("line.txt"), 7, 3, "note line 9 of"},
      {"longer than twenty minutes", tooLong, 0, 0, "longer than 20 minutes"},
      {"an overlap far beyond twice the consonant", vastOverlap, 0, 0, "note line 2 of"},
  };
  // No wait is needed: each failure must arrive on this thread before mixSongWithBGMPath returns,
  // so failures() already holds exactly one entry.
  for (const auto& c : cases) {
    QVLirraHelper::Request request = linePreview();
    request.songPath = c.songPath;
    request.rangeLocation = c.rangeLocation;
    request.rangeLength = c.rangeLength;
    Outcome outcome;
    ASSERT_TRUE(helper().mixSongWithBGMPath(request, outcome.success(), outcome.fail())) << c.name;
    ASSERT_EQ(outcome.failures().size(), 1u) << c.name;
    EXPECT_EQ(outcome.failures().front().code, LirraError::kNotesUnreadable) << c.name;
    EXPECT_TRUE(outcome.failures().front().description.contains(c.cause))
        << c.name << ": " << outcome.failures().front().description.toStdString();
  }
}

TEST_F(LirraHelperTest, AWholeSongOverAnEmptyBackingTrackFails) {
  const QString silence = data.filePath("short.wav");
  // A 1 ms tone, about 44 frames at 44100 Hz, is too short to carry a mix.
  lirra::test::writeSineWave(silence, 0.001, 440, 0.5);
  Outcome outcome;
  carryOut(wholeSong(), outcome);  // a usable backing track leaves a mix of its length
  ASSERT_EQ(outcome.successes().size(), 1u);
  QVLirraHelper::Request request = wholeSong();
  request.bgmPath = silence;
  Outcome failed;
  carryOut(request, failed);
  ASSERT_EQ(failed.failures().size(), 1u);
  EXPECT_EQ(failed.failures().front().code, LirraError::kEmptyBackingTrack);
  EXPECT_TRUE(failed.successes().empty());
  // The failed request also removes the mix.m4a of the successful one before it.
  EXPECT_FALSE(QFile::exists(mixPath()));
}

TEST_F(LirraHelperTest, AnUnwritableVocalReachesTheFailureCallback) {
  // A folder named temp.wav stops the vocal from being created as a file.
  ASSERT_TRUE(QDir(data.path()).mkdir("temp.wav"));  // the vocal cannot be created
  Outcome outcome;
  carryOut(linePreview(), outcome);
  ASSERT_EQ(outcome.failures().size(), 1u);
  EXPECT_EQ(outcome.failures().front().code, LirraError::kVocalNotWritten);
  EXPECT_TRUE(outcome.failures().front().description.contains(tempPath()));
  EXPECT_TRUE(outcome.successes().empty());
  EXPECT_FALSE(QFile::exists(mixPath()));
}

TEST_F(LirraHelperTest, AFailedExportReachesTheFailureCallback) {
  // A folder named mix.m4a makes the export fail, and the error then comes with the FFmpeg domain
  // and a negative code.
  ASSERT_TRUE(QDir(data.path()).mkdir("mix.m4a"));  // the export cannot create its file
  Outcome outcome;
  carryOut(linePreview(), outcome);
  ASSERT_EQ(outcome.failures().size(), 1u);
  EXPECT_EQ(outcome.failures().front().domain, "FFmpeg");
  EXPECT_LT(outcome.failures().front().code, 0);
  EXPECT_TRUE(outcome.successes().empty());
  // The helper must not remove a folder it did not create.
  EXPECT_TRUE(QFileInfo(mixPath()).isDir()) << "the folder in the way was removed";
}

// A voice index that is a pipe holds the first request inside synthesis until
// the test writes the index into it.
class BlockedIndex {
 public:
  explicit BlockedIndex(const QString& path) : path_(path.toStdString()) {
    // valid_ stays false when mkfifo fails, for example if the path already exists.
    valid_ = ::mkfifo(path_.c_str(), 0600) == 0;
  }
  bool valid() const { return valid_; }
  void release() {
    const QByteArray index = readAll(fixture("inf.n"));
    // Opening for writing blocks in turn until a reader opens the pipe, here the held request.
    const int pipe = ::open(path_.c_str(), O_WRONLY);
    ASSERT_GE(pipe, 0);
    ASSERT_EQ(::write(pipe, index.constData(), index.size()), index.size());
    ::close(pipe);
  }

 private:
  std::string path_;
  bool valid_ = false;
};

// Polls every 5 ms for up to 10 s until a request is running.
[[nodiscard]] bool waitUntilMixing() {
  for (auto waited = 0ms; waited < 10s; waited += 5ms) {
    if (helper().isMixing()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

TEST_F(LirraHelperTest, OnlyOneOfSimultaneousRequestsIsAccepted) {
  BlockedIndex index(data.filePath("inf.n"));
  ASSERT_TRUE(index.valid());
  QVLirraHelper::Request request = linePreview();
  request.infPath = data.filePath("inf.n");

  constexpr int kCallers = 8;
  // The latch lets all eight threads call at the same moment.
  std::latch start(kCallers);
  std::vector<Outcome> outcomes(kCallers);
  // -1 marks a caller that has not returned yet, 0 a refused request, 1 an accepted one.
  std::vector<std::atomic<int>> answers(kCallers);
  for (auto& answer : answers) answer = -1;
  auto answered = [&](int value) {
    return std::count_if(answers.begin(), answers.end(),
                         [&](const std::atomic<int>& a) { return a == value; });
  };
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i) {
    callers.emplace_back([&, i] {
      start.arrive_and_wait();
      answers[i] = helper().mixSongWithBGMPath(request, outcomes[i].success(), outcomes[i].fail());
    });
  }
  // One request is accepted and now blocked on the pipe.
  ASSERT_TRUE(waitUntilMixing());
  // The refused callers return at once, while the accepted one is held.
  for (auto waited = 0ms; answered(0) < kCallers - 1 && waited < 10s; waited += 5ms) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(answered(0), kCallers - 1);
  // Writing the index lets the accepted request finish, so its thread can be joined.
  index.release();
  for (auto& caller : callers) caller.join();

  EXPECT_EQ(answered(1), 1);
  for (int i = 0; i < kCallers; ++i) {
    if (answers[i] == 1) {
      ASSERT_TRUE(outcomes[i].wait());
      EXPECT_EQ(outcomes[i].successes(), std::vector<QString>{mixPath()});
    } else {
      // A refused request must get no callback at all.
      EXPECT_EQ(outcomes[i].calls(), 0) << "a refused request called back";
    }
  }
}

TEST_F(LirraHelperTest, ARefusedRequestChangesNothing) {
  BlockedIndex index(data.filePath("inf.n"));
  ASSERT_TRUE(index.valid());
  QVLirraHelper::Request held = linePreview();
  held.infPath = data.filePath("inf.n");
  Outcome first;
  std::thread caller([&] { helper().mixSongWithBGMPath(held, first.success(), first.fail()); });
  ASSERT_TRUE(waitUntilMixing());

  QTemporaryDir elsewhere;
  // The folder is changed while the first request runs.
  helper().setDataFolder(elsewhere.path());
  Outcome refused;
  QVLirraHelper::Request direct = linePreview();
  direct.endTime = direct.startTime;
  EXPECT_FALSE(helper().mixSongWithBGMPath(direct, refused.success(), refused.fail()));
  // While a request runs, the reported vocal path stays in the first folder, and the refused
  // request writes nothing into the new one.
  EXPECT_EQ(helper().tempMusicPath(), tempPath());
  EXPECT_FALSE(QFile::exists(elsewhere.filePath("temp.wav")));

  index.release();
  caller.join();
  ASSERT_TRUE(first.wait());
  EXPECT_EQ(first.successes(), std::vector<QString>{mixPath()});
  EXPECT_EQ(refused.calls(), 0);
  // Restored so the fixture's folder is used again.
  helper().setDataFolder(data.path());
}

TEST_F(LirraHelperTest, ASecondRequestLeavesARunningExportItsFiles) {
  // The first export is still writing when the second request arrives; its
  // callback must find its own, whole mix.
  Outcome first, second;
  double firstMixSeconds = 0;
  // The first request is not waited for; its callback probes the file's duration at the moment it
  // is called.
  ASSERT_TRUE(helper().mixSongWithBGMPath(
      wholeSong(),
      [&](const QString& path) {
        const auto info = synthesis::probeAudioFile(path.toStdString());
        if (std::holds_alternative<synthesis::AudioFileInfo>(info)) {
          firstMixSeconds = std::get<synthesis::AudioFileInfo>(info).duration;
        }
        first.success()(path);
      },
      first.fail()));
  // The draining step inside carryOut waits for every export, so the first request's callback has
  // run by the time it returns.
  carryOut(linePreview(), second);

  ASSERT_EQ(first.calls(), 1);
  EXPECT_EQ(first.successes(), std::vector<QString>{mixPath()});
  // The first callback must see its own whole-song mix, the full backing length, not the 2.5 s mix
  // of the second request.
  EXPECT_NEAR(firstMixSeconds, lirra::test::kBackingSeconds, 0.001);
  EXPECT_EQ(second.successes(), std::vector<QString>{mixPath()});
  expectAacLasting(mixPath(), 2.5);
}

TEST_F(LirraHelperTest, ARequestMayBeMadeFromAnExportCallback) {
  Outcome inner;
  std::promise<bool> innerAnswer;
  ASSERT_TRUE(helper().mixSongWithBGMPath(linePreview(),
                                          [&](const QString&) {
                                            QVLirraHelper::Request direct = linePreview();
                                            direct.endTime = direct.startTime;
                                            innerAnswer.set_value(helper().mixSongWithBGMPath(
                                                direct, inner.success(), inner.fail()));
                                          },
                                          {}));
  auto answer = innerAnswer.get_future();
  // The 60 s limit turns a deadlock of the inner request into a test failure instead of a hang.
  ASSERT_EQ(answer.wait_for(60s), std::future_status::ready) << "the inner request never returned";
  EXPECT_TRUE(answer.get());
  EXPECT_EQ(inner.successes(), std::vector<QString>{tempPath()});
}

}  // namespace
