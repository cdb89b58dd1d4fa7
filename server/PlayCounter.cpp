/*
 * Buffers plays noted by request threads and counts them in batches on a background thread. note()
 * appends to waiting_ under mutex_; run() wakes every interval and calls flush(), which takes the
 * batch and passes it to write(), where count() checks each play against the plays table inside
 * one database write. A failed batch goes back ahead of newer plays, and the destructor stops the
 * thread and flushes once more.
 */
#include "server/PlayCounter.h"

#include "server/Connection.h"
#include "server/Database.h"

#include <cstdio>
#include <iterator>

namespace server {
namespace {

// Whether `play` counts, by what the plays table holds so far.
bool counts(Connection& db, const AbuseLimits& limits, const Play& play) {
  // A row for this song and device younger than the play window means this device was already
  // counted.
  auto recent = db.prepare("SELECT create_time FROM plays WHERE song_id = ? AND device_key = ?");
  recent->bind(1, play.songId);
  recent->bind(2, play.deviceKey);
  if (recent->executeStep() && play.time - recent->getColumn(0).getDouble() < limits.playWindow) return false;
  // Otherwise the play counts while fewer than playsPerAddressPerWindow rows from the same address
  // fall in the window: with a limit of 3, two such rows let it count and three do not.
  auto fromAddress =
      db.prepare("SELECT COUNT(*) FROM plays WHERE song_id = ? AND source = ? AND create_time > ?");
  fromAddress->bind(1, play.songId);
  fromAddress->bind(2, play.source);
  fromAddress->bind(3, play.time - limits.playWindow);
  fromAddress->executeStep();
  return fromAddress->getColumn(0).getInt() < limits.playsPerAddressPerWindow;
}

void count(Connection& db, const AbuseLimits& limits, const Play& play) {
  if (!counts(db, limits, play)) return;
  auto played = db.prepare("UPDATE songs SET play_count = play_count + 1 WHERE id = ?");
  played->bind(1, play.songId);
  // No row updated means the id names no song, so no plays row is recorded for it.
  if (played->exec() == 0) return;
  auto noted = db.prepare(
      "INSERT OR REPLACE INTO plays (song_id, device_key, source, create_time) VALUES (?, ?, ?, ?)");
  noted->bind(1, play.songId);
  noted->bind(2, play.deviceKey);
  noted->bind(3, play.source);
  noted->bind(4, play.time);
  noted->exec();
}

}  // namespace

// thread_ is declared last, so every other member is built before run() starts.
PlayCounter::PlayCounter(Database& db, const AbuseLimits& limits, std::chrono::milliseconds interval)
    : db_(db), limits_(limits), interval_(interval), thread_([this] { run(); }) {}

PlayCounter::~PlayCounter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  // After the join run() can no longer flush, so the final flush writes what remains and anything
  // still waiting is only reported.
  thread_.join();
  flush();
  std::lock_guard lock(mutex_);
  if (!waiting_.empty()) std::fprintf(stderr, "tunora-server: %zu plays were not counted\n", waiting_.size());
}

void PlayCounter::note(Play play) {
  // Plays with no device key or one over 64 characters are dropped, as are plays beyond
  // kMaxWaiting.
  if (play.deviceKey.empty() || play.deviceKey.size() > 64) return;
  std::lock_guard lock(mutex_);
  if (waiting_.size() < kMaxWaiting) waiting_.push_back(std::move(play));
}

void PlayCounter::flush() {
  std::lock_guard writing(writing_);
  std::vector<Play> plays;
  {
    std::lock_guard lock(mutex_);
    // Swapping under mutex_ lets note() carry on while the batch is written.
    plays.swap(waiting_);
  }
  if (plays.empty() || write(plays)) return;
  // A full disk, say: the pages still read, and the plays wait for the next
  // write ahead of those noted since.
  std::lock_guard lock(mutex_);
  plays.insert(plays.end(), std::make_move_iterator(waiting_.begin()),
               std::make_move_iterator(waiting_.end()));
  // Trimming drops the newest plays, keeping the failed batch whole when it fits.
  if (plays.size() > kMaxWaiting) plays.resize(kMaxWaiting);
  waiting_ = std::move(plays);
}

bool PlayCounter::write(const std::vector<Play>& plays) {
  try {
    db_.write([&](Connection& db) {
      for (const Play& play : plays) count(db, limits_, play);
    });
    return true;
  } catch (const SQLite::Exception& failure) {
    std::fprintf(stderr, "tunora-server: %zu plays wait to be counted: %s\n", plays.size(), failure.what());
    return false;
  }
}

void PlayCounter::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    wake_.wait_for(lock, interval_, [this] { return stopping_; });
    if (stopping_) break;
    // mutex_ is released during flush so note() is not held up by the write.
    lock.unlock();
    flush();
    lock.lock();
  }
}

}  // namespace server
