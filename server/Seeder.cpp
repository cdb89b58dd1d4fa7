#include "server/Seeder.h"

#include "server/Database.h"
#include "server/FileStore.h"
#include "server/SeedAudio.h"
#include "server/SeedPictures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>
#include <nlohmann/json.hpp>

#include <future>
#include <random>
#include <stdexcept>

namespace server {
namespace {

// Seeded times lie in the recent past, fixed so every seed is the same.
constexpr double kSeedEpoch = 1'780'000'000;
constexpr double kHour = 3600;

struct TuneSeed {
  const char* name;
  const char* originalSinger;
  int difficulty;
  int lines;
};

const TuneSeed kTunes[] = {
    {"星光序曲", "林夏", 1, 8},   {"山海之间", "周远", 2, 8}, {"月下花开", "苏晴", 3, 8},
    {"风起的日子", "陈默", 4, 4}, {"心之所向", "林夏", 5, 4}, {"梦里的海", "何安", 1, 3},
    {"一起唱", "群星", 2, 3},     {"天光", "周远", 3, 3},     {"花与风", "苏晴", 4, 3},
    {"夜空中的星", "陈默", 5, 3}, {"我们的歌", "群星", 1, 3}, {"来日方长", "何安", 2, 3},
    {"海上明月", "林夏", 3, 3},   {"山间小路", "周远", 4, 3}, {"梦的远方", "苏晴", 5, 3},
    {"你好天空", "陈默", 1, 3},   {"心里的光", "何安", 2, 3}, {"月光小夜曲", "群星", 3, 3},
    {"花开时节", "林夏", 4, 3},   {"风中的歌", "周远", 5, 3}, {"星星点灯", "苏晴", 1, 3},
    {"爱的回声", "陈默", 2, 3},   {"一起看海", "何安", 3, 3}, {"唱给你听", "群星", 4, 3},
};

struct SingerSeed {
  const char* id;
  const char* name;
  const char* intro;
  SeedVoice voice;
};

const SingerSeed kSingers[] = {
    {"singer01", "星野", "温柔明亮的少年音，擅长抒情慢歌。", {"cmn-latn-pinyin", 45}},
    {"singer02", "晴空", "清澈甜美的少女音，唱什么都元气满满。", {"cmn-latn-pinyin+f2", 70}},
    {"singer03", "夜歌", "低沉有磁性的嗓音，适合安静的夜晚。", {"cmn-latn-pinyin+m3", 25}},
};

struct UserSeed {
  const char* nickname;
  int gender;
  const char* intro;
};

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

const char* const kSongNames[] = {"写给你的歌", "夏日晚风", "星空下",     "海边的信", "山那边", "花开的声音",
                                  "月光",       "心愿",     "一起去看海", "风铃",     "梦游",   "晴天日记"};
const char* const kTags[] = {"治愈", "古风", "流行", "民谣", "元气"};
const char* const kBullets[] = {"好听！",       "循环中", "这句太美了", "哈哈哈",       "前排",   "唱得真好",
                                "歌词好有感觉", "已收藏", "再来一遍",   "喜欢这个声音", "好温柔", "加油"};

constexpr int kSongCount = 48;

std::string twoDigits(int number) { return (number < 10 ? "0" : "") + std::to_string(number); }
std::string tuneId(int index) { return "tune" + twoDigits(index + 1); }
std::string userId(int index) { return "user" + twoDigits(index + 1); }
std::string songId(int index) { return "song" + twoDigits(index + 1); }

// Lines of random characters from the seed syllables, the same on every run.
std::vector<SeedLine> randomLines(std::mt19937& random, int count, int length) {
  std::vector<SeedLine> lines(count);
  for (SeedLine& line : lines) {
    for (int c = 0; c < length; ++c) line.push_back(static_cast<int>(random() % seedSyllables().size()));
  }
  return lines;
}

class Writer {
 public:
  Writer(SQLite::Database& db, FileStore& files, const ServiceSettings& settings)
      : db_(db), files_(files), settings_(settings) {}

  std::string store(const std::string& key, const QByteArray& bytes, bool picture) {
    if (const StoreResult stored = files_.write(key, bytes); !stored) {
      throw std::runtime_error("cannot store " + key + ": " + stored.failure);
    }
    recordFile(db_, key, picture ? settings_.pictureBucket : settings_.mediaBucket, bytes, "");
    return key;
  }

  // INSERT OR REPLACE of one row; values bound in order.
  template <typename... Values>
  void row(const char* sql, const Values&... values) {
    SQLite::Statement statement(db_, sql);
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
  static void bind(SQLite::Statement& statement, int index, const std::optional<std::string>& value) {
    value ? statement.bind(index, *value) : statement.bind(index);
  }

  SQLite::Database& db_;
  FileStore& files_;
  const ServiceSettings& settings_;
};

struct TuneMedia {
  std::vector<SeedLine> lines;
  SeedScore score;
  QString notesPath, bgmPath;
  QByteArray backing;
};

struct VoiceMedia {
  QString infPath, voicePath;
};

}  // namespace

Seeder::Seeder(Database& db, FileStore& files, const ServiceSettings& settings)
    : db_(db), files_(files), settings_(settings) {}

bool Seeder::isSeeded() const {
  bool seeded = false;
  db_.read([&](SQLite::Database& db) {
    SQLite::Statement count(db, "SELECT COUNT(*) FROM tunes");
    seeded = count.executeStep() && count.getColumn(0).getInt() > 0;
  });
  return seeded;
}

void Seeder::seed(const std::string& singProgram) {
  QTemporaryDir work;
  if (!work.isValid()) throw std::runtime_error("cannot create a temporary folder");
  std::mt19937 random(20261214);

  // Media first, in parallel: voices, then tunes' scores and backing tracks,
  // then every song sung with them.
  std::vector<std::future<VoiceMedia>> voiceJobs;
  for (const SingerSeed& singer : kSingers) {
    const QString folder = work.filePath(singer.id);
    voiceJobs.push_back(std::async(std::launch::async, [folder, voice = singer.voice] {
      makeVoiceLibrary(voice, folder);
      return VoiceMedia{folder + "/inf.n", folder + "/voice.n"};
    }));
  }
  std::vector<TuneMedia> tunes;
  for (int t = 0; t < int(std::size(kTunes)); ++t) {
    TuneMedia tune;
    tune.lines = randomLines(random, kTunes[t].lines, 6);
    tune.score = scoreFor(tune.lines, t);
    const QString folder = work.filePath(QString::fromStdString(tuneId(t)));
    QDir().mkpath(folder);
    tune.notesPath = folder + "/notes.txt";
    tune.bgmPath = folder + "/backing.m4a";
    QFile notes(tune.notesPath);
    if (!notes.open(QIODevice::WriteOnly) || notes.write(tune.score.notes.c_str()) < 0) {
      throw std::runtime_error("cannot write " + tune.notesPath.toStdString());
    }
    tunes.push_back(std::move(tune));
  }
  {
    std::vector<std::future<QByteArray>> backingJobs;
    for (int t = 0; t < int(tunes.size()); ++t) {
      const QString folder = work.filePath(QString::fromStdString(tuneId(t)));
      backingJobs.push_back(std::async(std::launch::async, [seconds = tunes[t].score.seconds, t, folder] {
        return makeBacking(seconds, t, folder);
      }));
    }
    for (size_t t = 0; t < tunes.size(); ++t) tunes[t].backing = backingJobs[t].get();
  }
  std::vector<VoiceMedia> voices;
  for (auto& job : voiceJobs) voices.push_back(job.get());

  std::vector<SingJob> singJobs;
  std::vector<std::vector<SeedLine>> songWords;
  for (int s = 0; s < kSongCount; ++s) {
    const TuneMedia& tune = tunes[s % tunes.size()];
    const VoiceMedia& voice = voices[s % voices.size()];
    songWords.push_back(randomLines(random, int(tune.lines.size()), 6));
    singJobs.push_back({voice.infPath, voice.voicePath, tune.notesPath, tune.bgmPath,
                        QString::fromStdString(wordsOf(songWords.back())),
                        work.filePath(QString::fromStdString("sing/" + songId(s)))});
  }
  const std::vector<QByteArray> songAudio = singAll(QString::fromStdString(singProgram), singJobs);

  db_.write([&](SQLite::Database& db) {
    Writer writer(db, files_, settings_);

    for (int u = 0; u < int(std::size(kUsers)); ++u) {
      const UserSeed& user = kUsers[u];
      const std::string avatar =
          writer.store("seed/avatar/" + userId(u) + ".jpg", drawAvatar(user.nickname, u * 45), true);
      writer.row(
          "INSERT OR REPLACE INTO users (id, mobile, nickname, intro, gender, avatar_key, is_new, "
          "create_time, update_time) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?)",
          // Accounts are keyed by the whole number: all seeded ones are mainland numbers.
          userId(u), "+86 " + (u == 0 ? std::string(kDemoMobile) : "1390000000" + std::to_string(u)),
          user.nickname, user.intro, user.gender, avatar, kSeedEpoch + u * kHour, kSeedEpoch + u * kHour);
    }
    // The demo account follows two users and is followed by two; the others
    // follow in a ring.
    const std::pair<int, int> follows[] = {{0, 1}, {0, 2}, {3, 0}, {4, 0}, {1, 2}, {2, 3}, {3, 4},
                                           {4, 5}, {5, 6}, {6, 7}, {7, 1}, {5, 0}, {6, 1}};
    for (size_t f = 0; f < std::size(follows); ++f) {
      writer.row("INSERT OR REPLACE INTO follows (follower_id, followee_id, create_time) VALUES (?, ?, ?)",
                 userId(follows[f].first), userId(follows[f].second), kSeedEpoch + 100 * kHour + f * kHour);
    }

    for (int i = 0; i < int(std::size(kSingers)); ++i) {
      const SingerSeed& singer = kSingers[i];
      const VoiceMedia& voice = voices[i];
      const std::string prefix = std::string("seed/singer/") + singer.id;
      QFile inf(voice.infPath), samples(voice.voicePath);
      if (!inf.open(QIODevice::ReadOnly) || !samples.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read the voice library of " + std::string(singer.id));
      }
      const std::string sound = writer.store(
          prefix + "/sound.zip", zipFiles({{"inf.n", inf.readAll()}, {"voice.n", samples.readAll()}}), false);
      const std::string sample = writer.store(prefix + "/sample.m4a", songAudio[i], false);
      const std::string avatar = writer.store(
          prefix + "/avatar.jpg", drawCover(singer.name, "虚拟歌手", 200 + i * 60, 600, 600), true);
      writer.row(
          "INSERT OR REPLACE INTO singers (id, name, intro, avatar_key, sample_key, sound_key, position, "
          "create_time) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
          singer.id, singer.name, singer.intro, avatar, sample, sound, i, kSeedEpoch + i * kHour);
    }

    for (int t = 0; t < int(tunes.size()); ++t) {
      const TuneSeed& seed = kTunes[t];
      const std::string prefix = "seed/tune/" + tuneId(t);
      const std::string cover = writer.store(
          prefix + "/cover.jpg", drawCover(seed.name, seed.originalSinger, t * 37, 600, 600), true);
      const std::string notes =
          writer.store(prefix + "/notes.txt", QByteArray(tunes[t].score.notes.c_str()), false);
      const std::string bgm = writer.store(prefix + "/bgm.m4a", tunes[t].backing, false);
      writer.row(
          "INSERT OR REPLACE INTO tunes (id, name, original_singer, difficulty, lrc, cover_key, notes_key, "
          "bgm_key, duration_ms, hot, create_time) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          tuneId(t), seed.name, seed.originalSinger, seed.difficulty, tunes[t].score.lrc, cover, notes, bgm,
          static_cast<int64_t>(tunes[t].score.seconds * 1000), (t * 7919) % 1000, kSeedEpoch + t * kHour);
    }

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

    for (int s = 0; s < kSongCount; ++s) {
      const int t = s % int(tunes.size());
      const std::string id = songId(s);
      const std::string name = kSongNames[s % std::size(kSongNames)];
      const std::string cover =
          writer.store("seed/song/" + id + ".jpg",
                       drawCover(QString::fromStdString(name), kTunes[t].name, s * 29, 600, 600), true);
      const std::string audio = writer.store("seed/song/" + id + ".m4a", songAudio[s], false);
      nlohmann::json tags = nlohmann::json::array();
      if (s % 3 == 0) tags.push_back(kTags[s % std::size(kTags)]);
      if (s % 4 == 0) tags.push_back(kTags[(s + 2) % std::size(kTags)]);
      const std::optional<std::string> eventId = s % 5 == 0   ? std::optional<std::string>("event01")
                                                 : s % 7 == 0 ? std::optional<std::string>("event02")
                                                              : std::nullopt;
      writer.row(
          "INSERT OR REPLACE INTO songs (id, name, intro, lrc, cover_key, audio_key, owner_id, tune_id, "
          "singer_id, event_id, tag_names, play_count, recommend_value, create_time, update_time) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          id, name, "用" + std::string(kSingers[s % 3].name) + "的声音唱" + kTunes[t].name + "。",
          lrcWithWords(tunes[t].lines, songWords[s]), cover, audio, userId(s % std::size(kUsers)), tuneId(t),
          kSingers[s % 3].id, eventId, tags.dump(), (s * 37) % 500 + (s % 4 ? 3 : 0), (s * 53) % 100,
          kSeedEpoch + 200 * kHour + s * kHour, kSeedEpoch + 200 * kHour + s * kHour);
      writer.row("DELETE FROM song_tags WHERE song_id = ?", id);
      for (const auto& tag : tags) {
        writer.row("INSERT OR REPLACE INTO song_tags (song_id, tag) VALUES (?, ?)", id,
                   tag.get<std::string>());
      }
      if (s % 3 == 1) {
        writer.row("INSERT OR REPLACE INTO votes (song_id, user_id, create_time) VALUES (?, ?, ?)", id,
                   userId(0), kSeedEpoch + 300 * kHour + s);
      }
    }

    // Bullets on the three long songs, in their first and second blocks.
    for (int b = 0; b < 36; ++b) {
      const int song = b % 3;
      const int64_t timepoint = 1000 + (b * 1700) % 36000;
      writer.row(
          "INSERT OR REPLACE INTO bullets (id, song_id, owner_id, content, timepoint, create_time) "
          "VALUES (?, ?, ?, ?, ?, ?)",
          "bullet" + twoDigits(b + 1), songId(song), userId(b % std::size(kUsers)),
          kBullets[b % std::size(kBullets)], timepoint, kSeedEpoch + 400 * kHour + b);
    }

    const std::tuple<const char*, int, std::string, bool> notices[] = {
        {"山风 关注了你", 1, "/user/" + userId(1), false},
        {"月亮船 赞了你的歌曲《写给你的歌》", 2, "/song/" + songId(0), false},
        {"夏日歌会开始啦，快来投稿吧", 3, "/event/event01", true},
        {"海盐汽水 关注了你", 3, "/user/" + userId(3), true},
        {"星河 赞了你的歌曲《月光》", 4, "/song/" + songId(6), false},
    };
    for (size_t n = 0; n < std::size(notices); ++n) {
      const auto& [content, sender, url, read] = notices[n];
      writer.row(
          "INSERT OR REPLACE INTO notifications (id, receiver_id, sender_id, content, url, has_read, "
          "create_time) VALUES (?, ?, ?, ?, ?, ?, ?)",
          "notice0" + std::to_string(n + 1), userId(0), userId(sender), content, url, read ? 1 : 0,
          kSeedEpoch + 500 * kHour + n * kHour);
    }

    // Banner pictures are kept as keys and given their address when asked.
    nlohmann::json banners = nlohmann::json::array();
    const std::pair<const char*, std::string> bannerSeeds[] = {{"夏日歌会", "/event/event01"},
                                                               {"本周推荐：写给你的歌", "/song/" + songId(0)},
                                                               {"新曲：星光序曲", "/tune/" + tuneId(0)}};
    for (size_t b = 0; b < std::size(bannerSeeds); ++b) {
      const std::string key =
          writer.store("seed/banner/banner" + std::to_string(b + 1) + ".jpg",
                       drawCover(bannerSeeds[b].first, "Tunora", 20 + b * 110, 750, 500, kBannerBand), true);
      banners.push_back({{"imageKey", key}, {"link", bannerSeeds[b].second}});
    }
    writer.row("INSERT OR REPLACE INTO config (key, value) VALUES (?, ?)", "index_banner", banners.dump());
  });
}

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
      "FROM bullets, copy WHERE id GLOB 'bullet[0-9][0-9]'",
  };
  const auto expanded = [](std::string sql) {
    for (const auto& [token, value] : {std::pair<std::string, std::string>{"{x}", " || 'x' || n"},
                                       {"{span}", std::to_string(kSongCount * kHour)}}) {
      for (size_t at = sql.find(token); at != std::string::npos; at = sql.find(token, at))
        sql.replace(at, token.size(), value);
    }
    return "WITH RECURSIVE copy(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM copy WHERE n < ?) " + sql;
  };
  db_.write([&](SQLite::Database& db) {
    for (const char* sql : statements) {
      SQLite::Statement statement(db, expanded(sql));
      statement.bind(1, scale - 1);
      statement.exec();
    }
  });
}

}  // namespace server
