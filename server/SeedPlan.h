#pragma once

#include "server/SeedAudio.h"

#include <optional>
#include <string>
#include <vector>

namespace server {

// What the seed holds, decided before any file is made: every tune's lines
// and score, every song's words, every bullet. The same on every run.

// Seeded times lie in the recent past, fixed so every seed is the same.
inline constexpr double kSeedEpoch = 1'780'000'000;
inline constexpr double kHour = 3600;

struct TunePlan {
  std::string id;
  std::string name;
  std::string originalSinger;
  int difficulty = 1;
  int hot = 0;
  std::vector<SeedLine> lines;
  SeedScore score;
};

struct SingerPlan {
  std::string id;
  std::string name;
  std::string intro;
  SeedVoice voice;
};

struct SongPlan {
  std::string id;
  std::string name;
  size_t tune = 0;    // index into the plan's tunes
  size_t singer = 0;  // index into the plan's singers
  std::vector<SeedLine> words;
  std::string ownerId;
  std::vector<std::string> tags;
  std::optional<std::string> eventId;
  int playCount = 0;
  int recommendValue = 0;
  double createTime = 0;
  bool votedByDemo = false;
};

struct BulletPlan {
  std::string id;
  std::string songId;
  std::string ownerId;
  std::string content;
  int64_t timepoint = 0;  // milliseconds into the song
};

struct SeedPlan {
  std::vector<TunePlan> tunes;
  std::vector<SingerPlan> singers;
  std::vector<SongPlan> songs;
  std::vector<BulletPlan> bullets;
};

// The short tunes of a few lines each, and one full-length tune per
// difficulty (three to four minutes, 40 to 80 lines of 4 to 14 characters);
// songs sung over both, the full-length ones with bullets all through.
SeedPlan planSeed();

inline constexpr int kSeedUserCount = 8;
inline constexpr int kSeedSongCount = 53;

// A seeded user's id: "user01" for index 0.
std::string seedUserId(int index);

}  // namespace server
