#include "server/SeedPlan.h"

#include <iterator>
#include <random>

namespace server {
namespace {

struct ShortTune {
  const char* name;
  const char* originalSinger;
  int difficulty;
  int lines;  // of six characters each
};

const ShortTune kShortTunes[] = {
    {"星光序曲", "林夏", 1, 8},   {"山海之间", "周远", 2, 8}, {"月下花开", "苏晴", 3, 8},
    {"风起的日子", "陈默", 4, 4}, {"心之所向", "林夏", 5, 4}, {"梦里的海", "何安", 1, 3},
    {"一起唱", "群星", 2, 3},     {"天光", "周远", 3, 3},     {"花与风", "苏晴", 4, 3},
    {"夜空中的星", "陈默", 5, 3}, {"我们的歌", "群星", 1, 3}, {"来日方长", "何安", 2, 3},
    {"海上明月", "林夏", 3, 3},   {"山间小路", "周远", 4, 3}, {"梦的远方", "苏晴", 5, 3},
    {"你好天空", "陈默", 1, 3},   {"心里的光", "何安", 2, 3}, {"月光小夜曲", "群星", 3, 3},
    {"花开时节", "林夏", 4, 3},   {"风中的歌", "周远", 5, 3}, {"星星点灯", "苏晴", 1, 3},
    {"爱的回声", "陈默", 2, 3},   {"一起看海", "何安", 3, 3}, {"唱给你听", "群星", 4, 3},
};

// Full-length tunes, one per difficulty; each with a song of its own.
struct LongTune {
  const char* name;
  const char* originalSinger;
  int difficulty;
  int lines;       // of 4 to 14 characters
  double seconds;  // about how long the tune lasts
  const char* songName;
};

const LongTune kLongTunes[] = {
    {"长路漫漫", "周远", 1, 40, 220, "漫长的夏天"},   {"四季的歌", "苏晴", 2, 48, 225, "远行"},
    {"远方的回声", "陈默", 3, 56, 228, "海的那一边"}, {"银河长歌", "何安", 4, 64, 232, "星光长夜"},
    {"星河万里", "群星", 5, 80, 235, "山海长歌"},
};
constexpr int kShortestLine = 4;
constexpr int kLongestLine = 14;
constexpr int kBulletsPerLongSong = 60;

const SingerPlan kSingers[] = {
    {"singer01", "星野", "温柔明亮的少年音，擅长抒情慢歌。", {"cmn-latn-pinyin", 45}},
    {"singer02", "晴空", "清澈甜美的少女音，唱什么都元气满满。", {"cmn-latn-pinyin+f2", 70}},
    {"singer03", "夜歌", "低沉有磁性的嗓音，适合安静的夜晚。", {"cmn-latn-pinyin+m3", 25}},
};

constexpr int kShortSongCount = 48;

const char* const kSongNames[] = {"写给你的歌", "夏日晚风", "星空下",     "海边的信", "山那边", "花开的声音",
                                  "月光",       "心愿",     "一起去看海", "风铃",     "梦游",   "晴天日记"};
const char* const kTags[] = {"治愈", "古风", "流行", "民谣", "元气"};
const char* const kBullets[] = {"好听！",       "循环中", "这句太美了", "哈哈哈",       "前排",   "唱得真好",
                                "歌词好有感觉", "已收藏", "再来一遍",   "喜欢这个声音", "好温柔", "加油"};

std::string twoDigits(int number) { return (number < 10 ? "0" : "") + std::to_string(number); }

std::string bulletId(int index) {
  const std::string number = std::to_string(index + 1);
  return "bullet" + std::string(number.size() < 3 ? 3 - number.size() : 0, '0') + number;
}

int randomBelow(std::mt19937& random, size_t bound) { return static_cast<int>(random() % bound); }

// A line of random characters from the seed syllables.
SeedLine randomLine(std::mt19937& random, int length) {
  SeedLine line;
  for (int c = 0; c < length; ++c) line.push_back(randomBelow(random, seedSyllables().size()));
  return line;
}

// Lines of the same lengths as `lines`, with other characters.
std::vector<SeedLine> wordsLike(std::mt19937& random, const std::vector<SeedLine>& lines) {
  std::vector<SeedLine> words;
  for (const SeedLine& line : lines) words.push_back(randomLine(random, int(line.size())));
  return words;
}

// Tune `t` of the seed, before its lines.
TunePlan tunePlan(int t, const char* name, const char* originalSinger, int difficulty, int hot) {
  TunePlan tune;
  tune.id = "tune" + twoDigits(t + 1);
  tune.name = name;
  tune.originalSinger = originalSinger;
  tune.difficulty = difficulty;
  tune.hot = hot;
  return tune;
}

// The tunes in id order: the short ones, then the full-length ones.
std::vector<TunePlan> planTunes(std::mt19937& shortRandom, std::mt19937& longRandom) {
  std::vector<TunePlan> tunes;
  for (const ShortTune& seed : kShortTunes) {
    TunePlan tune = tunePlan(int(tunes.size()), seed.name, seed.originalSinger, seed.difficulty,
                             int(tunes.size() * 7919) % 1000);
    for (int l = 0; l < seed.lines; ++l) tune.lines.push_back(randomLine(shortRandom, 6));
    tune.score = scoreFor(tune.lines, int(tunes.size()));
    tunes.push_back(std::move(tune));
  }
  for (const LongTune& seed : kLongTunes) {
    // Never the hottest: the first tune offered stays a short one.
    TunePlan tune =
        tunePlan(int(tunes.size()), seed.name, seed.originalSinger, seed.difficulty, 10 * seed.difficulty);
    for (int l = 0; l < seed.lines; ++l) {
      tune.lines.push_back(
          randomLine(longRandom, kShortestLine + randomBelow(longRandom, kLongestLine - kShortestLine + 1)));
    }
    tune.score = scoreFor(tune.lines, int(tunes.size()), tempoLasting(tune.lines, seed.seconds));
    tunes.push_back(std::move(tune));
  }
  return tunes;
}

// Song `s` of the seed, over `tune`, with the name and words given.
SongPlan planSong(int s, size_t tune, std::string name, std::vector<SeedLine> words) {
  SongPlan song;
  song.id = "song" + twoDigits(s + 1);
  song.name = std::move(name);
  song.tune = tune;
  song.singer = size_t(s) % std::size(kSingers);
  song.words = std::move(words);
  song.ownerId = seedUserId(s % kSeedUserCount);
  if (s % 3 == 0) song.tags.push_back(kTags[s % std::size(kTags)]);
  if (s % 4 == 0) song.tags.push_back(kTags[(s + 2) % std::size(kTags)]);
  song.eventId = s % 5 == 0   ? std::optional<std::string>("event01")
                 : s % 7 == 0 ? std::optional<std::string>("event02")
                              : std::nullopt;
  song.playCount = (s * 37) % 500 + (s % 4 ? 3 : 0);
  song.recommendValue = (s * 53) % 100;
  song.createTime = kSeedEpoch + 200 * kHour + s * kHour;
  song.votedByDemo = s % 3 == 1;
  return song;
}

// Bullets on the first three short songs, in their first and second blocks.
void planShortBullets(std::vector<BulletPlan>& bullets) {
  for (int b = 0; b < 36; ++b) {
    bullets.push_back({bulletId(int(bullets.size())), "song" + twoDigits(b % 3 + 1),
                       seedUserId(b % kSeedUserCount), kBullets[b % std::size(kBullets)],
                       1000 + (b * 1700) % 36000});
  }
}

// Bullets all through a full-length song, a few seconds apart.
void planBulletsThrough(const SongPlan& song, double seconds, std::vector<BulletPlan>& bullets) {
  const double spacing = seconds * 1000 / kBulletsPerLongSong;
  for (int b = 0; b < kBulletsPerLongSong; ++b) {
    const int index = int(bullets.size());
    bullets.push_back({bulletId(index), song.id, seedUserId(index % kSeedUserCount),
                       kBullets[index % std::size(kBullets)], int64_t(spacing * (b + 0.5))});
  }
}

}  // namespace

std::string seedUserId(int index) { return "user" + twoDigits(index + 1); }

SeedPlan planSeed() {
  std::mt19937 shortRandom(20261214);
  // The full-length content draws from its own sequence, so the short
  // content stays what it was.
  std::mt19937 longRandom(20261215);
  SeedPlan plan;
  plan.singers.assign(std::begin(kSingers), std::end(kSingers));
  plan.tunes = planTunes(shortRandom, longRandom);
  for (int s = 0; s < kShortSongCount; ++s) {
    const size_t tune = size_t(s) % std::size(kShortTunes);
    plan.songs.push_back(planSong(s, tune, kSongNames[s % std::size(kSongNames)],
                                  wordsLike(shortRandom, plan.tunes[tune].lines)));
  }
  planShortBullets(plan.bullets);
  for (size_t l = 0; l < std::size(kLongTunes); ++l) {
    const size_t tune = std::size(kShortTunes) + l;
    plan.songs.push_back(planSong(int(plan.songs.size()), tune, kLongTunes[l].songName,
                                  wordsLike(longRandom, plan.tunes[tune].lines)));
    // Recommended below the short songs' top: home opens on the songs it
    // always opened on, and the long ones lead "最新".
    plan.songs.back().recommendValue /= 2;
    planBulletsThrough(plan.songs.back(), plan.tunes[tune].score.seconds - 1, plan.bullets);
  }
  static_assert(kShortSongCount + std::size(kLongTunes) == kSeedSongCount);
  return plan;
}

}  // namespace server
