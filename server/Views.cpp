/*
 * Renders models as JSON: users, the viewer's own account, songs, tunes, singers, events, bullets
 * and notifications. Each model is read by one prepared statement built from fileColumns,
 * userColumns and LEFT JOINs. Columns walks that row from left to right, so each writer must read
 * the columns in exactly their SELECT order and skip the columns of any file or user that is
 * absent. With a Viewer, per-viewer flags (hasFollowed, hasVoted) are added by small extra
 * queries. list writes a model for each id a query returns, while text and selfText return a
 * single model as a string. The service clock nowSeconds and its offset also live here.
 */
#include "server/Views.h"

#include "server/Connection.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>

namespace server {
namespace {

// An empty text is left out instead of being sent as "".
void addText(JsonWriter& out, const char* member, std::string_view value) {
  if (!value.empty()) out.member(member, value);
}

// Tags are kept as JSON text; what does not read as JSON goes out as [].
void addTagNames(JsonWriter& out, std::string_view stored) {
  // Parsing does not throw; text that fails to parse goes out as [], and anything that parses is
  // re-dumped.
  const auto tags = nlohmann::json::parse(stored, nullptr, false);
  out.key("tagNames");
  if (tags.is_discarded()) {
    out.beginArray().endArray();
  } else {
    out.raw(dumpJson(tags));
  }
}

// Atomic because setClockOffset and nowSeconds may run on different threads.
std::atomic<double> clockOffset{0};

// Each model is read with one statement: its files, nested models and counts
// come in by joins and subqueries, as the row-by-row lookups cost more in
// statement steps than the lookups themselves.
std::string fileColumns(const std::string& alias) {
  // Five columns in the order addFile reads them: key, id, name, size, create_time.
  return alias + ".key, " + alias + ".id, " + alias + ".name, " + alias + ".size, " + alias + ".create_time";
}

// A LEFT JOIN keeps the row when no file matches, and the file's five columns come back NULL.
std::string fileJoin(const std::string& alias, const std::string& keyColumn) {
  return " LEFT JOIN files " + alias + " ON " + alias + ".key = " + keyColumn;
}

// A user under `alias`, with its avatar under `alias` + "a".
std::string userColumns(const std::string& alias) {
  // These are six user fields, five avatar columns and three counts; addUser skips
  // kUserColumnCount columns for an absent user, so that constant must match this list.
  // follower_id = id counts whom the user follows, which goes out as followeeCount.
  const std::string id = alias + ".id";
  return id + ", " + alias + ".nickname, " + alias + ".intro, " + alias + ".gender, " + alias +
         ".create_time, " + alias + ".update_time, " + fileColumns(alias + "a") +
         ", (SELECT COUNT(*) FROM follows WHERE follower_id = " + id +
         "), (SELECT COUNT(*) FROM follows WHERE followee_id = " + id +
         "), (SELECT COUNT(*) FROM songs WHERE owner_id = " + id + ")";
}

// The avatar alias is alias + "a", which is what userColumns reads.
std::string userJoin(const std::string& alias, const std::string& idColumn) {
  return " LEFT JOIN users " + alias + " ON " + alias + ".id = " + idColumn +
         fileJoin(alias + "a", alias + ".avatar_key");
}

// Users is the main table here, so only the avatar is joined.
const std::string kUserQuery =
    "SELECT " + userColumns("u") + " FROM users u" + fileJoin("ua", "u.avatar_key") + " WHERE u.id = ?";

// Column order is nine song values, audio (sa), cover (sc), owner, singer id and name, singer
// avatar, tune id, name, difficulty and original singer, then tune cover. Views::song reads them
// in this order.
const std::string kSongQuery =
    "SELECT s.name, s.intro, s.lrc, s.tag_names, s.play_count, s.create_time, s.update_time, "
    "(SELECT COUNT(*) FROM votes WHERE song_id = s.id), "
    "(SELECT COUNT(*) FROM bullets WHERE song_id = s.id), " +
    fileColumns("sa") + ", " + fileColumns("sc") + ", " + userColumns("o") + ", g.id, g.name, " +
    fileColumns("ga") + ", t.id, t.name, t.difficulty, t.original_singer, " + fileColumns("tc") +
    " FROM songs s" + fileJoin("sc", "s.cover_key") + fileJoin("sa", "s.audio_key") +
    userJoin("o", "s.owner_id") + " LEFT JOIN tunes t ON t.id = s.tune_id" + fileJoin("tc", "t.cover_key") +
    " LEFT JOIN singers g ON g.id = s.singer_id" + fileJoin("ga", "g.avatar_key") + " WHERE s.id = ?";

const std::string kTuneQuery = "SELECT t.name, t.original_singer, t.difficulty, t.lrc, t.create_time, " +
                               fileColumns("tc") + ", " + fileColumns("tn") + ", " + fileColumns("tb") +
                               ", (SELECT COUNT(*) FROM songs WHERE tune_id = t.id) FROM tunes t" +
                               fileJoin("tc", "t.cover_key") + fileJoin("tn", "t.notes_key") +
                               fileJoin("tb", "t.bgm_key") + " WHERE t.id = ?";

const std::string kSingerQuery = "SELECT g.name, g.intro, g.create_time, " + fileColumns("ga") + ", " +
                                 fileColumns("gs") + ", " + fileColumns("gv") +
                                 ", (SELECT COUNT(*) FROM songs WHERE singer_id = g.id) FROM singers g" +
                                 fileJoin("ga", "g.avatar_key") + fileJoin("gs", "g.sample_key") +
                                 fileJoin("gv", "g.sound_key") + " WHERE g.id = ?";

const std::string kEventQuery = "SELECT e.name, e.intro, e.is_open, e.create_time, " + fileColumns("ec") +
                                ", (SELECT COUNT(*) FROM songs WHERE event_id = e.id) FROM events e" +
                                fileJoin("ec", "e.cover_key") + " WHERE e.id = ?";

const std::string kBulletQuery = "SELECT b.song_id, b.content, b.timepoint, b.create_time, " +
                                 userColumns("u") + " FROM bullets b" + userJoin("u", "b.owner_id") +
                                 " WHERE b.id = ?";

const std::string kNotificationQuery = "SELECT n.content, n.url, n.has_read, n.create_time, " +
                                       userColumns("r") + ", " + userColumns("f") + " FROM notifications n" +
                                       userJoin("r", "n.receiver_id") + userJoin("f", "n.sender_id") +
                                       " WHERE n.id = ?";

}  // namespace

// With an offset of 3600, every lifetime check behaves as if an hour had passed.
double nowSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() +
         clockOffset.load();
}

void setClockOffset(double seconds) { clockOffset.store(seconds); }

// Reads the columns of a row one after the other. A text stays valid until
// the row moves on.
class Columns {
 public:
  explicit Columns(const SQLite::Statement& row) : row_(row) {}
  bool isNull() const { return row_.getColumn(next_).isNull(); }
  std::string_view text() {
    const SQLite::Column column = row_.getColumn(next_++);
    const char* text = column.getText();
    return std::string_view(text, static_cast<size_t>(column.getBytes()));
  }
  int64_t integer() { return row_.getColumn(next_++).getInt64(); }
  double real() { return row_.getColumn(next_++).getDouble(); }
  void skip(int count) { next_ += count; }

 private:
  const SQLite::Statement& row_;
  int next_ = 0;
};

Views::Views(Connection& db, const ServiceSettings& settings, std::optional<Viewer> viewer)
    : db_(db), settings_(settings), viewer_(std::move(viewer)) {}

// Files, users and songs fill every list, so their members are written in
// the order they go out in (by name), which spares the writer sorting them.

// The file of fileColumns(), set as `member` when it is recorded.
void Views::addFile(JsonWriter& out, const char* member, Columns& columns) const {
  const std::string_view key = columns.text();
  if (columns.isNull()) return columns.skip(4);
  const std::string_view id = columns.text();
  const std::string_view name = columns.text();
  const int64_t size = columns.integer();
  out.key(member)
      .beginObject()
      .member("_id", id)
      .member("createTime", columns.real())
      .member("name", name)
      .member("path", key)
      .member("size", size)
      .member("status", 1)
      .member("url", settings_.fileBaseUrl + std::string(key))
      .endObject();
}

// All values are read in column order into locals first, because members go out in name order.
// hasFollowed needs viewer_ and is written only when followMark is set.
void Views::addUserMembers(JsonWriter& out, Columns& columns, bool followMark) const {
  const std::string_view id = columns.text();
  const std::string_view nickname = columns.text();
  const std::string_view intro = columns.text();
  const int64_t gender = columns.integer();
  const double created = columns.real();
  const double updated = columns.real();
  out.member("_id", id);
  addFile(out, "avatar", columns);
  out.member("createTime", created);
  out.member("followeeCount", columns.integer());
  out.member("followerCount", columns.integer());
  out.member("gender", gender);
  if (followMark) {
    out.member("hasFollowed", exists("SELECT 1 FROM follows WHERE follower_id = ? AND followee_id = ?",
                                     viewer_->userId, std::string(id)));
  }
  addText(out, "intro", intro);
  addText(out, "nickname", nickname);
  out.member("songCount", columns.integer()).member("status", 1).member("updateTime", updated);
}

void Views::addUser(JsonWriter& out, const char* member, Columns& columns) const {
  // isNull looks at the user's id column; an absent user skips all its columns and leaves the
  // member out.
  if (columns.isNull()) return columns.skip(kUserColumnCount);
  out.key(member).beginObject();
  addUserMembers(out, columns, viewer_.has_value());
  out.endObject();
}

// True when the query returns any row.
bool Views::exists(const char* sql, const std::string& first, const std::string& second) const {
  auto query = db_.prepare(sql);
  query->bind(1, first);
  query->bind(2, second);
  return query->executeStep();
}

// Returns 0 when no row comes back; self also uses it to read the is_new flag.
int64_t Views::count(const char* sql, const std::string& id) const {
  auto query = db_.prepare(sql);
  query->bind(1, id);
  return query->executeStep() ? query->getColumn(0).getInt64() : 0;
}

template <typename Write>
bool Views::one(const std::string& sql, const std::string& id, JsonWriter& out, Write write) const {
  auto row = db_.prepare(sql);
  row->bind(1, id);
  if (!row->executeStep()) return false;
  Columns columns(*row);
  out.beginObject();
  write(columns);
  out.endObject();
  return true;
}

bool Views::user(const std::string& id, JsonWriter& out) const {
  return one(kUserQuery, id, out,
             [&](Columns& columns) { addUserMembers(out, columns, viewer_.has_value()); });
}

// viewer_ must be set. If the viewer's user row is gone, the object still holds noticeCount, isNew
// and expire.
void Views::self(JsonWriter& out) const {
  out.beginObject();
  {
    auto row = db_.prepare(kUserQuery);
    row->bind(1, viewer_->userId);
    if (row->executeStep()) {
      Columns columns(*row);
      addUserMembers(out, columns, false);
    }
  }
  out.member("noticeCount", count("SELECT COUNT(*) FROM notifications WHERE receiver_id = ? AND has_read = 0",
                                  viewer_->userId));
  out.member("isNew", count("SELECT is_new FROM users WHERE id = ?", viewer_->userId) != 0);
  out.member("expire", viewer_->expire);
  out.endObject();
}

// The leading values are held in locals because members go out in name order while columns come in
// query order.
bool Views::song(const std::string& id, JsonWriter& out) const {
  return one(kSongQuery, id, out, [&](Columns& columns) {
    const std::string_view name = columns.text();
    const std::string_view intro = columns.text();
    const std::string_view lrc = columns.text();
    const std::string_view tagNames = columns.text();
    const int64_t plays = columns.integer();
    const double created = columns.real();
    const double updated = columns.real();
    const int64_t votes = columns.integer();
    const int64_t bullets = columns.integer();
    out.member("_id", id);
    addFile(out, "audio", columns);
    out.member("bulletCount", bullets);
    addFile(out, "cover", columns);
    out.member("createTime", created);
    if (viewer_) {
      out.member("hasVoted",
                 exists("SELECT 1 FROM votes WHERE song_id = ? AND user_id = ?", id, viewer_->userId));
    }
    addText(out, "intro", intro);
    addText(out, "lrc", lrc);
    out.member("name", name);
    addUser(out, "owner", columns);
    out.member("playCount", plays);
    // Nested singer and tune carry what song pages and grids show; their own
    // pages fetch the rest.
    if (columns.isNull()) {
      columns.skip(kNestedSingerColumnCount);
    } else {
      out.key("singer").beginObject().member("_id", columns.text());
      const std::string_view singerName = columns.text();
      addFile(out, "avatar", columns);
      out.member("name", singerName).endObject();
    }
    out.member("status", 1);
    addTagNames(out, tagNames);
    // The tune's columns come last, so an absent tune needs no skip.
    if (!columns.isNull()) {
      out.key("tune").beginObject().member("_id", columns.text());
      const std::string_view tuneName = columns.text();
      const int64_t difficulty = columns.integer();
      const std::string_view originalSinger = columns.text();
      addFile(out, "cover", columns);
      out.member("difficulty", difficulty).member("name", tuneName);
      addText(out, "originalSinger", originalSinger);
      out.endObject();
    }
    out.member("updateTime", updated).member("voteCount", votes);
  });
}

// Tunes have no update column, so updateTime repeats createTime.
bool Views::tune(const std::string& id, JsonWriter& out) const {
  return one(kTuneQuery, id, out, [&](Columns& columns) {
    out.member("_id", id).member("name", columns.text()).member("status", 1);
    addText(out, "originalSinger", columns.text());
    out.member("difficulty", columns.integer());
    addText(out, "lrc", columns.text());
    const double created = columns.real();
    out.member("createTime", created).member("updateTime", created);
    addFile(out, "cover", columns);
    addFile(out, "notes", columns);
    addFile(out, "bgm", columns);
    out.member("songCount", columns.integer());
  });
}

bool Views::singer(const std::string& id, JsonWriter& out) const {
  return one(kSingerQuery, id, out, [&](Columns& columns) {
    out.member("_id", id).member("name", columns.text()).member("status", 1);
    addText(out, "intro", columns.text());
    out.member("createTime", columns.real());
    addFile(out, "avatar", columns);
    addFile(out, "sample", columns);
    addFile(out, "sound", columns);
    out.member("songCount", columns.integer());
  });
}

bool Views::event(const std::string& id, JsonWriter& out) const {
  return one(kEventQuery, id, out, [&](Columns& columns) {
    out.member("_id", id).member("name", columns.text());
    addText(out, "intro", columns.text());
    // The status member carries the is_open column.
    out.member("status", columns.integer());
    out.member("createTime", columns.real());
    addFile(out, "cover", columns);
    out.member("songCount", columns.integer());
  });
}

bool Views::bullet(const std::string& id, JsonWriter& out) const {
  return one(kBulletQuery, id, out, [&](Columns& columns) {
    out.member("_id", id)
        .member("songId", columns.text())
        .member("content", columns.text())
        .member("status", 1);
    out.member("timepoint", columns.integer());
    const double created = columns.real();
    // Bullets are never updated, so updateTime repeats createTime.
    out.member("createTime", created).member("updateTime", created);
    addUser(out, "owner", columns);
  });
}

bool Views::notification(const std::string& id, JsonWriter& out) const {
  return one(kNotificationQuery, id, out, [&](Columns& columns) {
    out.member("_id", id).member("content", columns.text()).member("url", columns.text());
    out.member("hasRead", columns.integer() != 0);
    out.member("createTime", columns.real());
    // The receiver is read before the sender, matching the query's column order.
    addUser(out, "receiver", columns);
    addUser(out, "sender", columns);
  });
}

// The first column of each row is an id. All ids are collected before any model is written, and an
// id whose model is gone adds nothing to the array.
void Views::list(SQLite::Statement& query, Model model, JsonWriter& out) const {
  std::vector<std::string> ids;
  while (query.executeStep()) ids.push_back(query.getColumn(0).getString());
  out.beginArray();
  for (const std::string& id : ids) (this->*model)(id, out);
  out.endArray();
}

// nullopt when no model has the id.
std::optional<std::string> Views::text(Model model, const std::string& id) const {
  JsonWriter out;
  if (!(this->*model)(id, out)) return std::nullopt;
  return out.take();
}

// Always returns an object, filled with what the viewer's row provides.
std::string Views::selfText() const {
  JsonWriter out;
  self(out);
  return out.take();
}

}  // namespace server
