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

}  // namespace

double nowSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() +
         clockOffset.load();
}

void setClockOffset(double seconds) { clockOffset.store(seconds); }

Views::Views(Connection& db, const ServiceSettings& settings, std::optional<Viewer> viewer)
    : db_(db), settings_(settings), viewer_(std::move(viewer)) {}

json Views::file(const std::string& key) const {
  auto row = db_.prepare("SELECT id, name, size, create_time FROM files WHERE key = ?");
  row->bind(1, key);
  if (!row->executeStep()) return nullptr;
  return {{"_id", row->getColumn(0).getString()},
          {"url", settings_.fileBaseUrl + key},
          {"name", row->getColumn(1).getString()},
          {"size", row->getColumn(2).getInt64()},
          {"path", key},
          {"status", 1},
          {"createTime", row->getColumn(3).getDouble()}};
}

void Views::addFile(json& object, const char* member, const std::string& key) const {
  if (key.empty()) return;
  json model = file(key);
  if (!model.is_null()) object[member] = std::move(model);
}

int64_t Views::count(const char* sql, const std::string& id) const {
  auto query = db_.prepare(sql);
  query->bind(1, id);
  return query->executeStep() ? query->getColumn(0).getInt64() : 0;
}

std::optional<json> Views::user(const std::string& id) const {
  auto row = db_.prepare(
      "SELECT nickname, intro, gender, avatar_key, create_time, update_time FROM users "
      "WHERE id = ?");
  row->bind(1, id);
  if (!row->executeStep()) return std::nullopt;
  json user = {{"_id", id},
               {"gender", row->getColumn(2).getInt()},
               {"status", 1},
               {"createTime", row->getColumn(4).getDouble()},
               {"updateTime", row->getColumn(5).getDouble()}};
  addText(user, "nickname", textColumn(*row, 0));
  addText(user, "intro", textColumn(*row, 1));
  addFile(user, "avatar", textColumn(*row, 3));
  user["followeeCount"] = count("SELECT COUNT(*) FROM follows WHERE follower_id = ?", id);
  user["followerCount"] = count("SELECT COUNT(*) FROM follows WHERE followee_id = ?", id);
  user["songCount"] = count("SELECT COUNT(*) FROM songs WHERE owner_id = ?", id);
  if (viewer_) {
    auto follows = db_.prepare("SELECT 1 FROM follows WHERE follower_id = ? AND followee_id = ?");
    follows->bind(1, viewer_->userId);
    follows->bind(2, id);
    user["hasFollowed"] = follows->executeStep();
  }
  return user;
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
  auto row = db_.prepare(
      "SELECT name, intro, lrc, cover_key, audio_key, owner_id, tune_id, singer_id, tag_names, "
      "play_count, create_time, update_time FROM songs WHERE id = ?");
  row->bind(1, id);
  if (!row->executeStep()) return std::nullopt;
  json song = {{"_id", id},
               {"name", row->getColumn(0).getString()},
               {"status", 1},
               {"playCount", row->getColumn(9).getInt64()},
               {"createTime", row->getColumn(10).getDouble()},
               {"updateTime", row->getColumn(11).getDouble()}};
  addText(song, "intro", textColumn(*row, 1));
  addText(song, "lrc", textColumn(*row, 2));
  addFile(song, "cover", textColumn(*row, 3));
  addFile(song, "audio", textColumn(*row, 4));
  song["tagNames"] = json::parse(row->getColumn(8).getString(), nullptr, false);
  if (song["tagNames"].is_discarded()) song["tagNames"] = json::array();
  song["voteCount"] = count("SELECT COUNT(*) FROM votes WHERE song_id = ?", id);
  song["bulletCount"] = count("SELECT COUNT(*) FROM bullets WHERE song_id = ?", id);
  if (auto owner = user(textColumn(*row, 5))) song["owner"] = std::move(*owner);
  // Nested tune and singer carry what song pages and grids show; their own
  // pages fetch the rest.
  auto tune = db_.prepare("SELECT name, cover_key, difficulty, original_singer FROM tunes WHERE id = ?");
  tune->bind(1, textColumn(*row, 6));
  if (tune->executeStep()) {
    song["tune"] = {{"_id", textColumn(*row, 6)},
                    {"name", tune->getColumn(0).getString()},
                    {"difficulty", tune->getColumn(2).getInt()}};
    addText(song["tune"], "originalSinger", textColumn(*tune, 3));
    addFile(song["tune"], "cover", textColumn(*tune, 1));
  }
  auto singer = db_.prepare("SELECT name, avatar_key FROM singers WHERE id = ?");
  singer->bind(1, textColumn(*row, 7));
  if (singer->executeStep()) {
    song["singer"] = {{"_id", textColumn(*row, 7)}, {"name", singer->getColumn(0).getString()}};
    addFile(song["singer"], "avatar", textColumn(*singer, 1));
  }
  if (viewer_) {
    auto voted = db_.prepare("SELECT 1 FROM votes WHERE song_id = ? AND user_id = ?");
    voted->bind(1, id);
    voted->bind(2, viewer_->userId);
    song["hasVoted"] = voted->executeStep();
  }
  return song;
}

std::optional<json> Views::tune(const std::string& id) const {
  auto row = db_.prepare(
      "SELECT name, original_singer, difficulty, lrc, cover_key, notes_key, bgm_key, "
      "create_time FROM tunes WHERE id = ?");
  row->bind(1, id);
  if (!row->executeStep()) return std::nullopt;
  json tune = {{"_id", id},
               {"name", row->getColumn(0).getString()},
               {"difficulty", row->getColumn(2).getInt()},
               {"status", 1},
               {"createTime", row->getColumn(7).getDouble()},
               {"updateTime", row->getColumn(7).getDouble()}};
  addText(tune, "originalSinger", textColumn(*row, 1));
  addText(tune, "lrc", textColumn(*row, 3));
  addFile(tune, "cover", textColumn(*row, 4));
  addFile(tune, "notes", textColumn(*row, 5));
  addFile(tune, "bgm", textColumn(*row, 6));
  tune["songCount"] = count("SELECT COUNT(*) FROM songs WHERE tune_id = ?", id);
  return tune;
}

std::optional<json> Views::singer(const std::string& id) const {
  auto row = db_.prepare(
      "SELECT name, intro, avatar_key, sample_key, sound_key, create_time FROM singers "
      "WHERE id = ?");
  row->bind(1, id);
  if (!row->executeStep()) return std::nullopt;
  json singer = {{"_id", id},
                 {"name", row->getColumn(0).getString()},
                 {"status", 1},
                 {"createTime", row->getColumn(5).getDouble()}};
  addText(singer, "intro", textColumn(*row, 1));
  addFile(singer, "avatar", textColumn(*row, 2));
  addFile(singer, "sample", textColumn(*row, 3));
  addFile(singer, "sound", textColumn(*row, 4));
  singer["songCount"] = count("SELECT COUNT(*) FROM songs WHERE singer_id = ?", id);
  return singer;
}

std::optional<json> Views::event(const std::string& id) const {
  auto row = db_.prepare("SELECT name, intro, cover_key, is_open, create_time FROM events WHERE id = ?");
  row->bind(1, id);
  if (!row->executeStep()) return std::nullopt;
  json event = {{"_id", id},
                {"name", row->getColumn(0).getString()},
                {"status", row->getColumn(3).getInt()},
                {"createTime", row->getColumn(4).getDouble()}};
  addText(event, "intro", textColumn(*row, 1));
  addFile(event, "cover", textColumn(*row, 2));
  event["songCount"] = count("SELECT COUNT(*) FROM songs WHERE event_id = ?", id);
  return event;
}

std::optional<json> Views::bullet(const std::string& id) const {
  auto row =
      db_.prepare("SELECT song_id, owner_id, content, timepoint, create_time FROM bullets WHERE id = ?");
  row->bind(1, id);
  if (!row->executeStep()) return std::nullopt;
  json bullet = {{"_id", id},
                 {"songId", row->getColumn(0).getString()},
                 {"content", row->getColumn(2).getString()},
                 {"timepoint", row->getColumn(3).getInt64()},
                 {"status", 1},
                 {"createTime", row->getColumn(4).getDouble()},
                 {"updateTime", row->getColumn(4).getDouble()}};
  if (auto owner = user(row->getColumn(1).getString())) bullet["owner"] = std::move(*owner);
  return bullet;
}

std::optional<json> Views::notification(const std::string& id) const {
  auto row = db_.prepare(
      "SELECT receiver_id, sender_id, content, url, has_read, create_time FROM notifications "
      "WHERE id = ?");
  row->bind(1, id);
  if (!row->executeStep()) return std::nullopt;
  json notice = {{"_id", id},
                 {"content", row->getColumn(2).getString()},
                 {"url", row->getColumn(3).getString()},
                 {"hasRead", row->getColumn(4).getInt() != 0},
                 {"createTime", row->getColumn(5).getDouble()}};
  if (auto sender = user(textColumn(*row, 1))) notice["sender"] = std::move(*sender);
  if (auto receiver = user(textColumn(*row, 0))) notice["receiver"] = std::move(*receiver);
  return notice;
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
