#include "server/Database.h"

#include "server/Connection.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <mutex>

namespace server {
namespace {

constexpr int kBusyTimeoutMs = 10000;

// Counts (songs, followers, votes, bullets) are computed from the rows that
// make them, so they cannot drift.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS files (
  key TEXT PRIMARY KEY, id TEXT NOT NULL UNIQUE, bucket TEXT NOT NULL, name TEXT NOT NULL,
  size INTEGER NOT NULL, uploader TEXT, create_time REAL NOT NULL);
-- users.mobile is the whole number, "+<country> <national number>".
CREATE TABLE IF NOT EXISTS users (
  id TEXT PRIMARY KEY, mobile TEXT UNIQUE, nickname TEXT, intro TEXT, gender INTEGER NOT NULL DEFAULT 0,
  avatar_key TEXT, is_new INTEGER NOT NULL DEFAULT 1, create_time REAL NOT NULL, update_time REAL NOT NULL);
CREATE TABLE IF NOT EXISTS sessions (
  nonce TEXT PRIMARY KEY, user_id TEXT NOT NULL, device_key TEXT NOT NULL, expire REAL NOT NULL);
CREATE INDEX IF NOT EXISTS sessions_user ON sessions(user_id);
CREATE TABLE IF NOT EXISTS vcodes (
  token TEXT PRIMARY KEY, number TEXT NOT NULL, device_key TEXT NOT NULL, source TEXT NOT NULL,
  code_hash TEXT NOT NULL, expire REAL NOT NULL, attempts INTEGER NOT NULL DEFAULT 0, create_time REAL NOT NULL);
CREATE INDEX IF NOT EXISTS vcodes_number ON vcodes(number, create_time);
CREATE INDEX IF NOT EXISTS vcodes_device ON vcodes(device_key, create_time);
CREATE INDEX IF NOT EXISTS vcodes_source ON vcodes(source, create_time);
CREATE TABLE IF NOT EXISTS verify_tokens (
  token TEXT PRIMARY KEY, number TEXT NOT NULL, expire REAL NOT NULL);
CREATE TABLE IF NOT EXISTS follows (
  follower_id TEXT NOT NULL, followee_id TEXT NOT NULL, create_time REAL NOT NULL,
  PRIMARY KEY (follower_id, followee_id));
CREATE INDEX IF NOT EXISTS follows_followee ON follows(followee_id, create_time);
CREATE TABLE IF NOT EXISTS singers (
  id TEXT PRIMARY KEY, name TEXT NOT NULL, intro TEXT, avatar_key TEXT, sample_key TEXT, sound_key TEXT,
  position INTEGER NOT NULL, create_time REAL NOT NULL);
CREATE TABLE IF NOT EXISTS tunes (
  id TEXT PRIMARY KEY, name TEXT NOT NULL, original_singer TEXT, difficulty INTEGER NOT NULL, lrc TEXT,
  cover_key TEXT, notes_key TEXT, bgm_key TEXT, duration_ms INTEGER NOT NULL, hot INTEGER NOT NULL,
  create_time REAL NOT NULL);
CREATE TABLE IF NOT EXISTS events (
  id TEXT PRIMARY KEY, name TEXT NOT NULL, intro TEXT, cover_key TEXT, is_open INTEGER NOT NULL,
  create_time REAL NOT NULL);
CREATE TABLE IF NOT EXISTS songs (
  id TEXT PRIMARY KEY, name TEXT NOT NULL, intro TEXT, lrc TEXT, cover_key TEXT, audio_key TEXT,
  owner_id TEXT NOT NULL, tune_id TEXT NOT NULL, singer_id TEXT NOT NULL, event_id TEXT,
  tag_names TEXT NOT NULL DEFAULT '[]', play_count INTEGER NOT NULL DEFAULT 0,
  recommend_value INTEGER NOT NULL DEFAULT 0, create_time REAL NOT NULL, update_time REAL NOT NULL);
CREATE INDEX IF NOT EXISTS songs_owner ON songs(owner_id, create_time);
CREATE INDEX IF NOT EXISTS songs_tune ON songs(tune_id);
CREATE INDEX IF NOT EXISTS songs_singer ON songs(singer_id);
CREATE INDEX IF NOT EXISTS songs_event ON songs(event_id);
-- The orders of the song lists, so a page is read from the top of an index
-- however many songs there are.
CREATE INDEX IF NOT EXISTS songs_recommended ON songs(recommend_value DESC, create_time DESC, id);
CREATE INDEX IF NOT EXISTS songs_newest ON songs(create_time DESC, id);
CREATE INDEX IF NOT EXISTS songs_played ON songs(play_count DESC, create_time DESC, id);
CREATE TABLE IF NOT EXISTS song_tags (song_id TEXT NOT NULL, tag TEXT NOT NULL, PRIMARY KEY (tag, song_id));
CREATE TABLE IF NOT EXISTS votes (
  user_id TEXT NOT NULL, song_id TEXT NOT NULL, create_time REAL NOT NULL, PRIMARY KEY (song_id, user_id));
CREATE TABLE IF NOT EXISTS reports (
  song_id TEXT NOT NULL, reporter TEXT NOT NULL, source TEXT NOT NULL DEFAULT '', create_time REAL NOT NULL,
  PRIMARY KEY (song_id, reporter));
CREATE TABLE IF NOT EXISTS bullets (
  id TEXT PRIMARY KEY, song_id TEXT NOT NULL, owner_id TEXT NOT NULL, content TEXT NOT NULL,
  timepoint INTEGER NOT NULL, create_time REAL NOT NULL);
CREATE INDEX IF NOT EXISTS bullets_song ON bullets(song_id, timepoint);
CREATE INDEX IF NOT EXISTS bullets_owner ON bullets(owner_id, create_time);
CREATE TABLE IF NOT EXISTS plays (
  song_id TEXT NOT NULL, device_key TEXT NOT NULL, source TEXT NOT NULL, create_time REAL NOT NULL,
  PRIMARY KEY (song_id, device_key));
CREATE INDEX IF NOT EXISTS plays_source ON plays(song_id, source, create_time);
CREATE TABLE IF NOT EXISTS notifications (
  id TEXT PRIMARY KEY, receiver_id TEXT NOT NULL, sender_id TEXT, content TEXT NOT NULL, url TEXT NOT NULL,
  has_read INTEGER NOT NULL DEFAULT 0, create_time REAL NOT NULL);
CREATE INDEX IF NOT EXISTS notifications_receiver ON notifications(receiver_id, create_time);
CREATE TABLE IF NOT EXISTS devices (
  device_key TEXT PRIMARY KEY, token TEXT, version TEXT, channel TEXT, system TEXT, update_time REAL NOT NULL);
CREATE TABLE IF NOT EXISTS config (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS tune_requests (
  id INTEGER PRIMARY KEY, tune_name TEXT NOT NULL, singer_name TEXT, requester TEXT NOT NULL,
  source TEXT NOT NULL DEFAULT '', create_time REAL NOT NULL);
CREATE TABLE IF NOT EXISTS upload_tokens (
  token_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL, bucket TEXT NOT NULL, expire REAL NOT NULL);
)sql";

// The schema's version; a database of an older version is brought up to date
// at start.
constexpr int kSchemaVersion = 1;

// From version 0: accounts are keyed by the whole number (country code and
// national number; the numbers of version 0 were all mainland ones), the
// sign-in codes in flight are dropped (their tables changed form, and a code
// lives a minute), and reports and tune requests note their source address.
constexpr const char* kFromVersion0 = R"sql(
UPDATE users SET mobile = '+86 ' || mobile WHERE mobile IS NOT NULL AND mobile NOT LIKE '+%';
DROP TABLE IF EXISTS vcodes;
DROP TABLE IF EXISTS verify_tokens;
ALTER TABLE reports ADD COLUMN source TEXT NOT NULL DEFAULT '';
ALTER TABLE tune_requests ADD COLUMN source TEXT NOT NULL DEFAULT '';
)sql";

void createOrMigrate(SQLite::Database& db) {
  SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
  const int version = db.execAndGet("PRAGMA user_version").getInt();
  const bool existing = db.tableExists("users");
  if (existing && version == 0) db.exec(kFromVersion0);
  db.exec(kSchema);
  db.exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
  transaction.commit();
}

// SQLite's count of the memory it holds takes one process-wide lock on every
// allocation, which readers on several threads then wait on; nothing here
// reads that count. It can only be switched off before SQLite starts, so a
// process that started it earlier keeps it.
void stopMemoryCounting() {
  static std::once_flag once;
  std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

std::unique_ptr<Connection> openConnection(const std::string& path) {
  stopMemoryCounting();
  // A connection is used by one thread at a time (the pool lends it whole),
  // so SQLite need not lock it on every call.
  auto connection = std::make_unique<Connection>(
      path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX, kBusyTimeoutMs);
  connection->exec("PRAGMA journal_mode=WAL");
  // With WAL, NORMAL loses no committed data on a process crash, only
  // possibly the last transactions on a power cut.
  connection->exec("PRAGMA synchronous=NORMAL");
  connection->exec("PRAGMA foreign_keys=ON");
  return connection;
}

}  // namespace

class Database::Lease {
 public:
  explicit Lease(Database& owner) : owner_(owner), connection_(owner.take()) {}
  ~Lease() { owner_.giveBack(std::move(connection_)); }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  Connection& get() { return *connection_; }

 private:
  Database& owner_;
  std::unique_ptr<Connection> connection_;
};

Database::Database(const std::string& path, int connections) {
  auto first = openConnection(path);
  createOrMigrate(*first);
  idle_.push_back(std::move(first));
  for (int i = 1; i < connections; ++i) idle_.push_back(openConnection(path));
}

Database::~Database() = default;

std::unique_ptr<Connection> Database::take() {
  std::unique_lock lock(mutex_);
  available_.wait(lock, [this] { return !idle_.empty(); });
  auto connection = std::move(idle_.back());
  idle_.pop_back();
  return connection;
}

void Database::giveBack(std::unique_ptr<Connection> connection) {
  {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(connection));
  }
  available_.notify_one();
}

void Database::read(const std::function<void(Connection&)>& work) {
  Lease lease(*this);
  work(lease.get());
}

void Database::write(const std::function<void(Connection&)>& work) {
  Lease lease(*this);
  SQLite::Transaction transaction(lease.get(), SQLite::TransactionBehavior::IMMEDIATE);
  work(lease.get());
  transaction.commit();
}

}  // namespace server
