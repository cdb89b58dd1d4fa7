#include "server/Views.h"

#include "server/Connection.h"

#include <atomic>
#include <chrono>

namespace server {
namespace {

using nlohmann::json;

std::string textColumn(const SQLite::Statement& row, int column) {
  return row.getColumn(column).isNull() ? std::string() : row.getColumn(column).getString();
}

void addText(json& object, const char* member, const std::string& value) {
  if (!value.empty()) object[member] = value;
}

std::atomic<double> clockOffset{0};

// Each model is read with one statement: its files, nested models and counts
// come in by joins and subqueries, as the row-by-row lookups cost more in
// statement steps than the lookups themselves.
std::string fileColumns(const std::string& alias) {
  return alias + ".key, " + alias + ".id, " + alias + ".name, " + alias + ".size, " + alias + ".create_time";
}

std::string fileJoin(const std::string& alias, const std::string& keyColumn) {
  return " LEFT JOIN files " + alias + " ON " + alias + ".key = " + keyColumn;
}

// A user under `alias`, with its avatar under `alias` + "a".
std::string userColumns(const std::string& alias) {
  const std::string id = alias + ".id";
  return id + ", " + alias + ".nickname, " + alias + ".intro, " + alias + ".gender, " + alias +
         ".create_time, " + alias + ".update_time, " + fileColumns(alias + "a") +
         ", (SELECT COUNT(*) FROM follows WHERE follower_id = " + id +
         "), (SELECT COUNT(*) FROM follows WHERE followee_id = " + id +
         "), (SELECT COUNT(*) FROM songs WHERE owner_id = " + id + ")";
}

std::string userJoin(const std::string& alias, const std::string& idColumn) {
  return " LEFT JOIN users " + alias + " ON " + alias + ".id = " + idColumn +
         fileJoin(alias + "a", alias + ".avatar_key");
}

const std::string kUserQuery =
    "SELECT " + userColumns("u") + " FROM users u" + fileJoin("ua", "u.avatar_key") + " WHERE u.id = ?";

const std::string kSongQuery =
    "SELECT s.name, s.intro, s.lrc, s.tag_names, s.play_count, s.create_time, s.update_time, "
    "(SELECT COUNT(*) FROM votes WHERE song_id = s.id), "
    "(SELECT COUNT(*) FROM bullets WHERE song_id = s.id), " +
    fileColumns("sc") + ", " + fileColumns("sa") + ", " + userColumns("o") +
    ", t.id, t.name, t.difficulty, t.original_singer, " + fileColumns("tc") + ", g.id, g.name, " +
    fileColumns("ga") + " FROM songs s" + fileJoin("sc", "s.cover_key") + fileJoin("sa", "s.audio_key") +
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

double nowSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() +
         clockOffset.load();
}

void setClockOffset(double seconds) { clockOffset.store(seconds); }

// Reads the columns of a row one after the other.
class Columns {
 public:
  explicit Columns(const SQLite::Statement& row) : row_(row) {}
  bool isNull() const { return row_.getColumn(next_).isNull(); }
  std::string text() { return textColumn(row_, next_++); }
  int64_t integer() { return row_.getColumn(next_++).getInt64(); }
  double real() { return row_.getColumn(next_++).getDouble(); }
  void skip(int count) { next_ += count; }

 private:
  const SQLite::Statement& row_;
  int next_ = 0;
};

Views::Views(Connection& db, const ServiceSettings& settings, std::optional<Viewer> viewer)
    : db_(db), settings_(settings), viewer_(std::move(viewer)) {}

// The file of fileColumns(), set as `member` when it is recorded.
void Views::addFile(json& object, const char* member, Columns& columns) const {
  const std::string key = columns.text();
  if (columns.isNull()) return columns.skip(4);
  object[member] = {{"_id", columns.text()},
                    {"url", settings_.fileBaseUrl + key},
                    {"name", columns.text()},
                    {"size", columns.integer()},
                    {"path", key},
                    {"status", 1},
                    {"createTime", columns.real()}};
}

// The user of userColumns(), or nothing when there is none.
std::optional<json> Views::user(Columns& columns) const {
  if (columns.isNull()) {
    columns.skip(kUserColumnCount);
    return std::nullopt;
  }
  const std::string id = columns.text();
  json user = {{"_id", id}, {"status", 1}};
  addText(user, "nickname", columns.text());
  addText(user, "intro", columns.text());
  user["gender"] = columns.integer();
  user["createTime"] = columns.real();
  user["updateTime"] = columns.real();
  addFile(user, "avatar", columns);
  user["followeeCount"] = columns.integer();
  user["followerCount"] = columns.integer();
  user["songCount"] = columns.integer();
  if (viewer_)
    user["hasFollowed"] =
        exists("SELECT 1 FROM follows WHERE follower_id = ? AND followee_id = ?", viewer_->userId, id);
  return user;
}

bool Views::exists(const char* sql, const std::string& first, const std::string& second) const {
  auto query = db_.prepare(sql);
  query->bind(1, first);
  query->bind(2, second);
  return query->executeStep();
}

int64_t Views::count(const char* sql, const std::string& id) const {
  auto query = db_.prepare(sql);
  query->bind(1, id);
  return query->executeStep() ? query->getColumn(0).getInt64() : 0;
}

template <typename Make>
std::optional<json> Views::one(const std::string& sql, const std::string& id, Make make) const {
  auto row = db_.prepare(sql);
  row->bind(1, id);
  if (!row->executeStep()) return std::nullopt;
  Columns columns(*row);
  return make(columns);
}

std::optional<json> Views::user(const std::string& id) const {
  return one(kUserQuery, id, [this](Columns& columns) { return *user(columns); });
}

json Views::self() const {
  json user = this->user(viewer_->userId).value_or(json::object());
  user["noticeCount"] =
      count("SELECT COUNT(*) FROM notifications WHERE receiver_id = ? AND has_read = 0", viewer_->userId);
  user["isNew"] = count("SELECT is_new FROM users WHERE id = ?", viewer_->userId) != 0;
  user["expire"] = viewer_->expire;
  user.erase("hasFollowed");
  return user;
}

std::optional<json> Views::song(const std::string& id) const {
  return one(kSongQuery, id, [&](Columns& columns) {
    json song = {{"_id", id}, {"name", columns.text()}, {"status", 1}};
    addText(song, "intro", columns.text());
    addText(song, "lrc", columns.text());
    song["tagNames"] = json::parse(columns.text(), nullptr, false);
    if (song["tagNames"].is_discarded()) song["tagNames"] = json::array();
    song["playCount"] = columns.integer();
    song["createTime"] = columns.real();
    song["updateTime"] = columns.real();
    song["voteCount"] = columns.integer();
    song["bulletCount"] = columns.integer();
    addFile(song, "cover", columns);
    addFile(song, "audio", columns);
    if (auto owner = user(columns)) song["owner"] = std::move(*owner);
    // Nested tune and singer carry what song pages and grids show; their own
    // pages fetch the rest.
    if (columns.isNull()) {
      columns.skip(kNestedTuneColumnCount);
    } else {
      json& tune = song["tune"] = {{"_id", columns.text()}, {"name", columns.text()}};
      tune["difficulty"] = columns.integer();
      addText(tune, "originalSinger", columns.text());
      addFile(tune, "cover", columns);
    }
    if (!columns.isNull()) {
      json& singer = song["singer"] = {{"_id", columns.text()}, {"name", columns.text()}};
      addFile(singer, "avatar", columns);
    }
    if (viewer_)
      song["hasVoted"] = exists("SELECT 1 FROM votes WHERE song_id = ? AND user_id = ?", id, viewer_->userId);
    return song;
  });
}

std::optional<json> Views::tune(const std::string& id) const {
  return one(kTuneQuery, id, [&](Columns& columns) {
    json tune = {{"_id", id}, {"name", columns.text()}, {"status", 1}};
    addText(tune, "originalSinger", columns.text());
    tune["difficulty"] = columns.integer();
    addText(tune, "lrc", columns.text());
    tune["createTime"] = tune["updateTime"] = columns.real();
    addFile(tune, "cover", columns);
    addFile(tune, "notes", columns);
    addFile(tune, "bgm", columns);
    tune["songCount"] = columns.integer();
    return tune;
  });
}

std::optional<json> Views::singer(const std::string& id) const {
  return one(kSingerQuery, id, [&](Columns& columns) {
    json singer = {{"_id", id}, {"name", columns.text()}, {"status", 1}};
    addText(singer, "intro", columns.text());
    singer["createTime"] = columns.real();
    addFile(singer, "avatar", columns);
    addFile(singer, "sample", columns);
    addFile(singer, "sound", columns);
    singer["songCount"] = columns.integer();
    return singer;
  });
}

std::optional<json> Views::event(const std::string& id) const {
  return one(kEventQuery, id, [&](Columns& columns) {
    json event = {{"_id", id}, {"name", columns.text()}};
    addText(event, "intro", columns.text());
    event["status"] = columns.integer();
    event["createTime"] = columns.real();
    addFile(event, "cover", columns);
    event["songCount"] = columns.integer();
    return event;
  });
}

std::optional<json> Views::bullet(const std::string& id) const {
  return one(kBulletQuery, id, [&](Columns& columns) {
    json bullet = {{"_id", id}, {"songId", columns.text()}, {"content", columns.text()}, {"status", 1}};
    bullet["timepoint"] = columns.integer();
    bullet["createTime"] = bullet["updateTime"] = columns.real();
    if (auto owner = user(columns)) bullet["owner"] = std::move(*owner);
    return bullet;
  });
}

std::optional<json> Views::notification(const std::string& id) const {
  return one(kNotificationQuery, id, [&](Columns& columns) {
    json notice = {{"_id", id}, {"content", columns.text()}, {"url", columns.text()}};
    notice["hasRead"] = columns.integer() != 0;
    notice["createTime"] = columns.real();
    if (auto receiver = user(columns)) notice["receiver"] = std::move(*receiver);
    if (auto sender = user(columns)) notice["sender"] = std::move(*sender);
    return notice;
  });
}

json Views::list(SQLite::Statement& query,
                 std::optional<json> (Views::*model)(const std::string&) const) const {
  json items = json::array();
  std::vector<std::string> ids;
  while (query.executeStep()) ids.push_back(query.getColumn(0).getString());
  for (const std::string& id : ids) {
    if (auto item = (this->*model)(id)) items.push_back(std::move(*item));
  }
  return items;
}

}  // namespace server
