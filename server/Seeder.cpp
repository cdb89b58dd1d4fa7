/*
 * Fills the database and file store with the seed. seed() plans the content and makes its media in
 * a temporary folder before touching the database. Then, inside one db_.write call, a Writer
 * stores each picture and media file and inserts rows for users, singers, tunes, events, songs,
 * bullets, notices and banners. Every row carries a fixed id from the plan. isSeeded reports
 * whether any tune row exists. scale() multiplies users, follows, songs, tags, votes and bullets
 * in SQL by copying the seeded rows under suffixed ids, while tunes, singers and events stay
 * shared.
 */
#include "server/Seeder.h"

#include "server/Database.h"
#include "server/FileStore.h"
#include "server/SeedAudio.h"
#include "server/SeedMedia.h"
#include "server/SeedPictures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>
#include <nlohmann/json.hpp>

#include <iterator>
#include <stdexcept>
#include <tuple>

namespace server {
namespace {

struct UserSeed {
  const char* nickname;
  int gender;
  const char* intro;
};

// Entry u becomes the user with id seedUserId(u); the count is checked against kSeedUserCount in
// writeUsers.
const UserSeed kUsers[] = {
    {"小歌迷", 2, "每天都想唱一首新歌"},
    {"山风", 1, "写词的人"},
    {"月亮船", 2, "喜欢夜里听歌"},
    {"海盐汽水", 1, "夏天和音乐"},
    {"星河", 2, "一起唱吧"},
    {"阿乐", 1, "业余填词"},
    {"花花", 2, "热爱生活"},
    {"远方", 1, "在路上"},
};

// Wraps the connection handed to a db_.write callback, so every store and row goes through that
// one call.
class Writer {
 public:
  Writer(SQLite::Database& db, FileStore& files, const ServiceSettings& settings)
      : db_(db), files_(files), settings_(settings) {}

  // The bytes are written to the file store first, then recorded in the database. A failure throws
  // and stops seeding. The key is returned so callers can put it straight into a row.
  std::string store(const std::string& key, const QByteArray& bytes, bool picture) {
    if (const StoreResult stored = files_.write(key, bytes); !stored) {
      throw std::runtime_error("cannot store " + key + ": " + stored.failure);
    }
    // Pictures and other media go to different buckets from the settings.
    recordFile(db_, key, picture ? settings_.pictureBucket : settings_.mediaBucket, bytes, "");
    return key;
  }

  // INSERT OR REPLACE of one row; values bound in order.
  template <typename... Values>
  void row(const char* sql, const Values&... values) {
    // row is also used for the DELETE on song_tags, so the statement need not be an insert.
    SQLite::Statement statement(db_, sql);
    // SQLite parameters are numbered from 1. The comma fold evaluates left to right, so the values
    // are bound in argument order; their count must match the placeholders.
    int index = 1;
    (bind(statement, index++, values), ...);
    statement.exec();
  }

 private:
  static void bind(SQLite::Statement& statement, int index, const std::string& value) {
    statement.bind(index, value);
  }
  static void bind(SQLite::Statement& statement, int index, const char* value) {
    statement.bind(index, value);
  }
  static void bind(SQLite::Statement& statement, int index, int value) { statement.bind(index, value); }
  static void bind(SQLite::Statement& statement, int index, int64_t value) { statement.bind(index, value); }
  static void bind(SQLite::Statement& statement, int index, double value) { statement.bind(index, value); }
  // An empty optional binds SQL NULL, as for a song in no event.
  static void bind(SQLite::Statement& statement, int index, const std::optional<std::string>& value) {
    value ? statement.bind(index, *value) : statement.bind(index);
  }

  SQLite::Database& db_;
  FileStore& files_;
  const ServiceSettings& settings_;
};

// This throws when the file cannot be opened.
QByteArray readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
  return file.readAll();
}

void writeUsers(Writer& writer) {
  static_assert(std::size(kUsers) == kSeedUserCount);
  for (int u = 0; u < kSeedUserCount; ++u) {
    const UserSeed& user = kUsers[u];
    const std::string avatar =
        writer.store("seed/avatar/" + seedUserId(u) + ".jpg", drawAvatar(user.nickname, u * 45), true);
    writer.row(
        "INSERT OR REPLACE INTO users (id, mobile, nickname, intro, gender, avatar_key, is_new, "
        "create_time, update_time) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?)",
        // Accounts are keyed by the whole number: all seeded ones are mainland numbers.
        seedUserId(u),
        "+86 " + (u == 0 ? std::string(Seeder::kDemoMobile) : "1390000000" + std::to_string(u)),
        user.nickname, user.intro, user.gender, avatar, kSeedEpoch + u * kHour, kSeedEpoch + u * kHour);
  }
  // The demo account follows two users and is followed by two; the others
  // follow in a ring.
  const std::pair<int, int> follows[] = {{0, 1}, {0, 2}, {3, 0}, {4, 0}, {1, 2}, {2, 3}, {3, 4},
                                         {4, 5}, {5, 6}, {6, 7}, {7, 1}, {5, 0}, {6, 1}};
  // Follows are stamped 100 hours after the epoch, one hour apart in list order.
  for (size_t f = 0; f < std::size(follows); ++f) {
    writer.row("INSERT OR REPLACE INTO follows (follower_id, followee_id, create_time) VALUES (?, ?, ?)",
               seedUserId(follows[f].first), seedUserId(follows[f].second),
               kSeedEpoch + 100 * kHour + f * kHour);
  }
}

// voices[i] and songs[i] are read by the singer's index. planSong gives song s the singer s % 3,
// so songs 0 to 2 belong to singers 0 to 2 in turn.
void writeSingers(Writer& writer, const SeedPlan& plan, const SeedMedia& media) {
  for (size_t i = 0; i < plan.singers.size(); ++i) {
    const SingerPlan& singer = plan.singers[i];
    const std::string prefix = "seed/singer/" + singer.id;
    // The two voice files are zipped under the names inf.n and voice.n.
    const std::string sound = writer.store(prefix + "/sound.zip",
                                           zipFiles({{"inf.n", readFile(media.voices[i].infPath)},
                                                     {"voice.n", readFile(media.voices[i].voicePath)}}),
                                           false);
    // A singer's sample is one of the first songs, sung by that singer.
    const std::string sample = writer.store(prefix + "/sample.m4a", media.songs[i], false);
    const std::string avatar = writer.store(
        prefix + "/avatar.jpg",
        drawCover(QString::fromStdString(singer.name), "虚拟歌手", 200 + int(i) * 60, 600, 600), true);
    writer.row(
        "INSERT OR REPLACE INTO singers (id, name, intro, avatar_key, sample_key, sound_key, position, "
        "create_time) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        singer.id, singer.name, singer.intro, avatar, sample, sound, int(i), kSeedEpoch + i * kHour);
  }
}

// Each tune's cover, notes and backing track are stored under its id. The duration is truncated to
// milliseconds; for example, 220.5 seconds becomes 220500.
void writeTunes(Writer& writer, const SeedPlan& plan, const SeedMedia& media) {
  for (size_t t = 0; t < plan.tunes.size(); ++t) {
    const TunePlan& tune = plan.tunes[t];
    const std::string prefix = "seed/tune/" + tune.id;
    const std::string cover =
        writer.store(prefix + "/cover.jpg",
                     drawCover(QString::fromStdString(tune.name), QString::fromStdString(tune.originalSinger),
                               int(t) * 37, 600, 600),
                     true);
    const std::string notes =
        writer.store(prefix + "/notes.txt", QByteArray(tune.score.notes.c_str()), false);
    const std::string bgm = writer.store(prefix + "/bgm.m4a", media.tunes[t].backing, false);
    writer.row(
        "INSERT OR REPLACE INTO tunes (id, name, original_singer, difficulty, lrc, cover_key, notes_key, "
        "bgm_key, duration_ms, hot, create_time) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        tune.id, tune.name, tune.originalSinger, tune.difficulty, tune.score.lrc, cover, notes, bgm,
        static_cast<int64_t>(tune.score.seconds * 1000), tune.hot, kSeedEpoch + t * kHour);
  }
}

// The ids event01 and event02 match the eventIds planSong assigns. The 750×924 pictures keep the
// title inside kEventBand.
void writeEvents(Writer& writer) {
  const char* const eventNames[] = {"夏日歌会", "星空填词大赛"};
  const char* const eventIntros[] = {"用一首歌记住这个夏天，投稿就有机会上首页推荐！",
                                     "以星空为题，写下你的歌词，让虚拟歌手为你演唱。"};
  for (int e = 0; e < 2; ++e) {
    const std::string id = "event0" + std::to_string(e + 1);
    const std::string cover =
        writer.store("seed/event/" + id + ".jpg",
                     drawCover(eventNames[e], "火热进行中", 320 + e * 90, 750, 924, kEventBand), true);
    writer.row(
        "INSERT OR REPLACE INTO events (id, name, intro, cover_key, is_open, create_time) "
        "VALUES (?, ?, ?, ?, 1, ?)",
        id, eventNames[e], eventIntros[e], cover, kSeedEpoch + e * kHour);
  }
}

// Each song gets a cover, its sung audio, an intro built from its singer and tune names, and the
// tune's timed lyrics with the song's own words.
void writeSongs(Writer& writer, const SeedPlan& plan, const SeedMedia& media) {
  for (size_t s = 0; s < plan.songs.size(); ++s) {
    const SongPlan& song = plan.songs[s];
    const TunePlan& tune = plan.tunes[song.tune];
    const std::string cover =
        writer.store("seed/song/" + song.id + ".jpg",
                     drawCover(QString::fromStdString(song.name), QString::fromStdString(tune.name),
                               int(s) * 29, 600, 600),
                     true);
    const std::string audio = writer.store("seed/song/" + song.id + ".m4a", media.songs[s], false);
    // The tags are stored twice: as a JSON array text in the row and as song_tags rows.
    nlohmann::json tags = song.tags;
    writer.row(
        "INSERT OR REPLACE INTO songs (id, name, intro, lrc, cover_key, audio_key, owner_id, tune_id, "
        "singer_id, event_id, tag_names, play_count, recommend_value, create_time, update_time) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        song.id, song.name, "用" + plan.singers[song.singer].name + "的声音唱" + tune.name + "。",
        lrcWithWords(tune.score.lrc, song.words), cover, audio, song.ownerId, tune.id,
        plan.singers[song.singer].id, song.eventId, tags.dump(), song.playCount, song.recommendValue,
        song.createTime, song.createTime);
    // The song's old tag rows are removed first, so a reseed leaves only the plan's tags.
    writer.row("DELETE FROM song_tags WHERE song_id = ?", song.id);
    for (const std::string& tag : song.tags) {
      writer.row("INSERT OR REPLACE INTO song_tags (song_id, tag) VALUES (?, ?)", song.id, tag);
    }
    // Votes are cast by the demo user, stamped s seconds apart.
    if (song.votedByDemo) {
      writer.row("INSERT OR REPLACE INTO votes (song_id, user_id, create_time) VALUES (?, ?, ?)", song.id,
                 seedUserId(0), kSeedEpoch + 300 * kHour + double(s));
    }
  }
}

// Bullets are stamped 400 hours after the epoch, one second apart in plan order.
void writeBullets(Writer& writer, const SeedPlan& plan) {
  for (size_t b = 0; b < plan.bullets.size(); ++b) {
    const BulletPlan& bullet = plan.bullets[b];
    writer.row(
        "INSERT OR REPLACE INTO bullets (id, song_id, owner_id, content, timepoint, create_time) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        bullet.id, bullet.songId, bullet.ownerId, bullet.content, bullet.timepoint,
        kSeedEpoch + 400 * kHour + double(b));
  }
}

// Every notice goes to the demo user. The second field is the sender's user index, and the read
// flag is stored as 0 or 1.
void writeNotices(Writer& writer) {
  const std::tuple<const char*, int, std::string, bool> notices[] = {
      {"山风 关注了你", 1, "/user/" + seedUserId(1), false},
      {"月亮船 赞了你的歌曲《写给你的歌》", 2, "/song/song01", false},
      {"夏日歌会开始啦，快来投稿吧", 3, "/event/event01", true},
      {"海盐汽水 关注了你", 3, "/user/" + seedUserId(3), true},
      {"星河 赞了你的歌曲《月光》", 4, "/song/song07", false},
  };
  for (size_t n = 0; n < std::size(notices); ++n) {
    const auto& [content, sender, url, read] = notices[n];
    writer.row(
        "INSERT OR REPLACE INTO notifications (id, receiver_id, sender_id, content, url, has_read, "
        "create_time) VALUES (?, ?, ?, ?, ?, ?, ?)",
        "notice0" + std::to_string(n + 1), seedUserId(0), seedUserId(sender), content, url, read ? 1 : 0,
        kSeedEpoch + 500 * kHour + n * kHour);
  }
}

// Banner pictures are kept as keys and given their address when asked.
void writeBanners(Writer& writer) {
  // The banners are saved as one JSON array of {imageKey, link} under the config key index_banner.
  nlohmann::json banners = nlohmann::json::array();
  const std::pair<const char*, std::string> bannerSeeds[] = {{"夏日歌会", "/event/event01"},
                                                             {"本周推荐：写给你的歌", "/song/song01"},
                                                             {"新曲：星光序曲", "/tune/tune01"}};
  for (size_t b = 0; b < std::size(bannerSeeds); ++b) {
    const std::string key = writer.store(
        "seed/banner/banner" + std::to_string(b + 1) + ".jpg",
        drawCover(bannerSeeds[b].first, "Tunora", 20 + int(b) * 110, 750, 500, kBannerBand), true);
    banners.push_back({{"imageKey", key}, {"link", bannerSeeds[b].second}});
  }
  writer.row("INSERT OR REPLACE INTO config (key, value) VALUES (?, ?)", "index_banner", banners.dump());
}

}  // namespace

Seeder::Seeder(Database& db, FileStore& files, const ServiceSettings& settings)
    : db_(db), files_(files), settings_(settings) {}

// Any tune row counts as seeded.
bool Seeder::isSeeded() const {
  bool seeded = false;
  db_.read([&](SQLite::Database& db) {
    SQLite::Statement count(db, "SELECT COUNT(*) FROM tunes");
    seeded = count.executeStep() && count.getColumn(0).getInt() > 0;
  });
  return seeded;
}

// Media is made before the database write starts, so a failing tool throws before any row is
// written. The temporary folder is removed when `work` goes out of scope.
void Seeder::seed(const std::string& singProgram) {
  QTemporaryDir work;
  if (!work.isValid()) throw std::runtime_error("cannot create a temporary folder");
  const SeedPlan plan = planSeed();
  const SeedMedia media = makeSeedMedia(plan, work.path(), QString::fromStdString(singProgram));
  db_.write([&](SQLite::Database& db) {
    Writer writer(db, files_, settings_);
    writeUsers(writer);
    writeSingers(writer, plan, media);
    writeTunes(writer, plan, media);
    writeEvents(writer);
    writeSongs(writer, plan, media);
    writeBullets(writer, plan);
    writeNotices(writer);
    writeBanners(writer);
  });
}

// A scale of 1 or less leaves the database unchanged.
void Seeder::scale(int scale) {
  if (scale <= 1) return;
  // Copy n of a row gets the seeded id with "x<n>" added, and so do the ids
  // it points to among the copied tables; tunes, singers and events are
  // shared. Copies of songs reach back in time one seeded span per copy, and
  // their play counts and recommendation values are moved round so that the
  // top of each list mixes copies of different songs. "{x}" stands for the
  // copy's suffix, "{span}" for the seeded songs' span of time.
  const char* const statements[] = {
      "INSERT OR REPLACE INTO users "
      "(id, nickname, intro, gender, avatar_key, is_new, create_time, update_time) "
      "SELECT id{x}, nickname || n, intro, gender, avatar_key, 0, create_time, update_time "
      "FROM users, copy WHERE id GLOB 'user[0-9][0-9]'",
      "INSERT OR REPLACE INTO follows (follower_id, followee_id, create_time) "
      "SELECT follower_id{x}, followee_id{x}, create_time "
      "FROM follows, copy WHERE follower_id GLOB 'user[0-9][0-9]'",
      "INSERT OR REPLACE INTO songs (id, name, intro, lrc, cover_key, audio_key, owner_id, tune_id, "
      "singer_id, event_id, tag_names, play_count, recommend_value, create_time, update_time) "
      "SELECT id{x}, name, intro, lrc, cover_key, audio_key, owner_id{x}, tune_id, singer_id, "
      "event_id, tag_names, (play_count + n * 13) % 500, (recommend_value + n * 7) % 100, "
      "create_time - n * {span}, update_time "
      "FROM songs, copy WHERE id GLOB 'song[0-9][0-9]'",
      "INSERT OR REPLACE INTO song_tags (song_id, tag) "
      "SELECT song_id{x}, tag FROM song_tags, copy WHERE song_id GLOB 'song[0-9][0-9]'",
      "INSERT OR REPLACE INTO votes (user_id, song_id, create_time) "
      "SELECT user_id{x}, song_id{x}, create_time FROM votes, copy WHERE song_id GLOB 'song[0-9][0-9]'",
      "INSERT OR REPLACE INTO bullets (id, song_id, owner_id, content, timepoint, create_time) "
      "SELECT id{x}, song_id{x}, owner_id{x}, content, timepoint, create_time "
      "FROM bullets, copy WHERE id GLOB 'bullet[0-9][0-9][0-9]'",
  };
  // "{x}" becomes " || 'x' || n", so copy 2 of song05 gets the id song05x2. "{span}" becomes the
  // decimal text of 53 hours in seconds, 190800.000000.
  const auto expanded = [](std::string sql) {
    for (const auto& [token, value] : {std::pair<std::string, std::string>{"{x}", " || 'x' || n"},
                                       {"{span}", std::to_string(kSeedSongCount * kHour)}}) {
      // The search resumes at the replacement point; the replacement text never holds the token,
      // so the loop ends.
      for (size_t at = sql.find(token); at != std::string::npos; at = sql.find(token, at))
        sql.replace(at, token.size(), value);
    }
    // The recursive CTE yields n from 1 up to the bound parameter, one copy per n.
    return "WITH RECURSIVE copy(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM copy WHERE n < ?) " + sql;
  };
  db_.write([&](SQLite::Database& db) {
    // The GLOB patterns match only seeded ids, so copies such as song05x1 are never copied again
    // by a later call.
    for (const char* sql : statements) {
      SQLite::Statement statement(db, expanded(sql));
      // The bound is scale − 1. For example, scale 3 adds copies 1 and 2 beside the seeded rows.
      statement.bind(1, scale - 1);
      statement.exec();
    }
  });
}

}  // namespace server
