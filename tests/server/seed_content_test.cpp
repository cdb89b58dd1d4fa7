// The seed's tunes and songs: full-length ones beside the short ones, words
// that fit their notes, bullets all through the long songs, and audio as long
// as its tune.

#include "ServerHarness.h"

#include "model/QVLrcHelper.h"
#include "platform/ChildProcess.h"
#include "server/SeedPlan.h"

#include <QStandardPaths>

#include <map>
#include <set>
#include <sstream>

namespace tunora::test {
namespace {

// A function-local static, built on the first call and then shared by every test in the file.
const server::SeedPlan& plan() {
  static const server::SeedPlan seeded = server::planSeed();
  return seeded;
}

// A lyric text that does not parse fails the test with the text shown, and gives no lines.
QVLyricLines linesOf(const std::string& lrc) {
  auto lines = QVLrcHelper::parseLyric(QString::fromStdString(lrc));
  EXPECT_TRUE(lines) << lrc;
  return lines.value_or(QVLyricLines{});
}

// A notes file's note starts in seconds, in file order.
std::vector<double> noteStarts(const std::string& notes) {
  // The first line starts with the tempo, and the rest of that line is skipped. The next line
  // starts with the note count, and its remainder is thrown away by the first getline.
  std::istringstream in(notes);
  double tempo = 0;
  int count = 0;
  in >> tempo;
  in.ignore(1 << 20, '\n');
  in >> count;
  std::vector<double> starts;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string index, placeholder;
    double tick = 0;
    fields >> index >> placeholder >> tick;
    // Ticks become seconds at tempo/60*8 ticks per second. At tempo 120 that is 16 ticks a second,
    // so tick 32 starts at 2 s.
    starts.push_back(tick / (tempo / 60 * 8));
  }
  // The note lines read must match the declared count.
  EXPECT_EQ(int(starts.size()), count);
  return starts;
}

// The end time of the tune's last lyric line. Tests below treat 180 seconds or more as a
// full-length tune.
double lastLineEnd(const server::TunePlan& tune) { return linesOf(tune.score.lrc).back()->endTime; }

// Among full-length tunes, each difficulty from 1 to 5 must appear. Each such tune has a score of
// at most 240 s, 40 to 80 lines of 4 to 14 characters, and at least eight distinct line lengths.
TEST(SeedPlan, EveryDifficultyHasAFullLengthTuneOfVariedLines) {
  std::set<int> difficulties;
  for (const server::TunePlan& tune : plan().tunes) {
    if (lastLineEnd(tune) < 180) continue;
    SCOPED_TRACE(tune.name);
    difficulties.insert(tune.difficulty);
    EXPECT_LE(tune.score.seconds, 240);
    EXPECT_GE(tune.lines.size(), 40u);
    EXPECT_LE(tune.lines.size(), 80u);
    std::set<size_t> lengths;
    for (const server::SeedLine& line : tune.lines) {
      EXPECT_GE(line.size(), 4u);
      EXPECT_LE(line.size(), 14u);
      lengths.insert(line.size());
    }
    EXPECT_GE(lengths.size(), 8u) << "line lengths vary";
  }
  EXPECT_EQ(difficulties, (std::set<int>{1, 2, 3, 4, 5}));
}

TEST(SeedPlan, EachTimedLineStartsWithItsFirstNoteAndCoversOneNotePerCharacter) {
  for (const server::TunePlan& tune : plan().tunes) {
    SCOPED_TRACE(tune.name);
    const std::vector<double> starts = noteStarts(tune.score.notes);
    const QVLyricLines lines = linesOf(tune.score.lrc);
    ASSERT_EQ(lines.size(), tune.lines.size());
    // Lines must cover the notes in one unbroken run, each starting at the note where the previous
    // one ended, so all lines together use every note exactly once.
    quint64 next = 0;
    for (const auto& line : lines) {
      EXPECT_EQ(line->startPosition, next) << "lines follow each other note by note";
      EXPECT_EQ(line->length, quint64(line->lyric->size()));
      // This is checked before starts is indexed, so a line reaching past the notes stops the test
      // instead of reading out of range.
      ASSERT_LE(line->startPosition + line->length, starts.size());
      EXPECT_NEAR(line->startTime, starts[line->startPosition], 0.001);
      EXPECT_LT(line->endTime, tune.score.seconds) << "the backing lasts past the last line";
      next = line->startPosition + line->length;
    }
    EXPECT_EQ(next, starts.size());
  }
}

// Each song has one word line per tune line, with the same number of characters as that line.
TEST(SeedPlan, SongsSingWordsOfTheirTunesLineLengths) {
  for (const server::SongPlan& song : plan().songs) {
    SCOPED_TRACE(song.id);
    const server::TunePlan& tune = plan().tunes.at(song.tune);
    ASSERT_EQ(song.words.size(), tune.lines.size());
    for (size_t l = 0; l < song.words.size(); ++l) EXPECT_EQ(song.words[l].size(), tune.lines[l].size());
  }
}

// Bullet ids must be unique across the plan. For each full-length song, every bullet lies between
// 0 and the score's length in ms. Each 30-second block holds at least one bullet. A 200500 ms
// score needs 200499 / 30000 + 1 = 7 blocks.
TEST(SeedPlan, FullLengthSongsHaveBulletsInEveryBlockAndNoneAfterTheirEnd) {
  std::map<std::string, std::vector<int64_t>> timepoints;
  std::set<std::string> ids;
  for (const server::BulletPlan& bullet : plan().bullets) {
    timepoints[bullet.songId].push_back(bullet.timepoint);
    EXPECT_TRUE(ids.insert(bullet.id).second) << bullet.id;
  }
  int longSongs = 0;
  for (const server::SongPlan& song : plan().songs) {
    const server::TunePlan& tune = plan().tunes[song.tune];
    if (lastLineEnd(tune) < 180) continue;
    SCOPED_TRACE(song.id);
    ++longSongs;
    const auto lengthMs = int64_t(tune.score.seconds * 1000);
    std::set<int64_t> blocks;
    for (const int64_t at : timepoints[song.id]) {
      EXPECT_GE(at, 0);
      EXPECT_LE(at, lengthMs);
      blocks.insert(at / 30000);
    }
    EXPECT_EQ(int64_t(blocks.size()), (lengthMs - 1) / 30000 + 1) << "a bullet in every 30-second block";
  }
  // Exactly five songs use full-length tunes.
  EXPECT_EQ(longSongs, 5);
}

// How long an audio file lasts, by ffprobe; negative when it cannot tell.
double secondsOf(const QString& path) {
  // Only the format duration is printed, as a bare number. If ffprobe is not found or fails, the
  // result is negative.
  const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
  if (ffprobe.isEmpty()) return -1;
  platform::ChildProcess probe(ffprobe,
                               {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
  if (!probe.waitForFinished() || probe.exitCode() != 0) return -1;
  return probe.standardOutput().trimmed().toDouble();
}

TEST(SeededFolder, FullLengthSongsAreSungAllThroughTheirTunes) {
  const std::string folder = seededFolder();
  // Opens the database of the seeded folder read-only, and picks the songs whose tune lasts at
  // least 180000 ms.
  SQLite::Database db(folder + "/tunora.db", SQLite::OPEN_READONLY);
  SQLite::Statement longSongs(db,
                              "SELECT songs.audio_key, tunes.duration_ms FROM songs JOIN tunes ON tunes.id = "
                              "songs.tune_id WHERE tunes.duration_ms >= 180000");
  int found = 0;
  while (longSongs.executeStep()) {
    ++found;
    const std::string key = longSongs.getColumn(0).getString();
    SCOPED_TRACE(key);
    const double seconds = secondsOf(QString::fromStdString(folder + "/files/" + key));
    // Without a working ffprobe the test fails here rather than being skipped.
    ASSERT_GT(seconds, 0) << "ffprobe could not read the song";
    // Each song's audio must last within one second of its tune's stored duration.
    EXPECT_NEAR(seconds, longSongs.getColumn(1).getInt64() / 1000.0, 1.0);
  }
  EXPECT_EQ(found, 5);
}

}  // namespace
}  // namespace tunora::test
