/*
 * Checks the engine's lyric handling. It covers the built-in pinyin table, which maps 3-byte UTF-8
 * hanzi to syllables by tone, and the splitting of a syllable into initial and final, down to a
 * final's tail phoneme. It also covers the onset classes, the unit-kind predicates and
 * engineSetLyrics, which writes syllables into a score's note units. The table tests pin the row
 * order, the counts and the tone layout, so any edit to the table changes an expected list. The
 * binding tests build a SongScore by hand instead of loading a notes file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "synthesis/engine/Lyrics.h"
#include "synthesis/engine/PinyinTable.h"
#include "synthesis/engine/VoiceLibrary.h"

namespace engine {
namespace {

TEST(EnginePinyin, CharactersWithSeveralReadingsTakeTheirFirstRow) {
  // A character listed in several rows takes the reading of its earliest row in table order. For
  // example, 长 gives "chang" because "chang" precedes "zhang". Both lookupPinyin and
  // engineCharacterToPinyin must agree on every pair.
  const std::pair<const char*, const char*> readings[] = {
      {"长", "chang"}, {"了", "le"},    {"的", "de"},    {"得", "de"},   {"地", "de"},    {"都", "dou"},
      {"还", "hai"},   {"重", "chong"}, {"乐", "le"},    {"着", "zhao"}, {"绿", "lu"},    {"率", "lv"},
      {"捋", "lv"},    {"朝", "chao"},  {"传", "chuan"}, {"说", "shuo"}, {"角", "jiao"},  {"调", "diao"},
      {"差", "cha"},   {"弹", "dan"},   {"藏", "cang"},  {"便", "bian"}, {"降", "jiang"}, {"血", "xie"},
      {"色", "se"},    {"薄", "bao"},   {"会", "hui"},   {"哦", "e"},    {"大", "da"},    {"那", "na"},
      {"这", "zhe"},   {"行", "xing"},  {"你", "ni"},    {"好", "hao"},  {"女", "nv"},    {"略", "lve"},
      {"虐", "nue"},   {"月", "yue"},   {"红", "hong"},  {"明", "ming"}, {"南", "nan"},   {"佛", "fo"},
      {"谁", "shei"},  {"嗲", "dia"},
  };
  for (const auto& [character, syllable] : readings) {
    std::string found;
    EXPECT_EQ(lookupPinyin(character, found), 1) << character;
    EXPECT_EQ(found, syllable) << character;
    EXPECT_EQ(engineCharacterToPinyin(character, found), 1) << character;
    EXPECT_EQ(found, syllable) << character;
  }
}

// Only the first three bytes form the key, so passing a whole word looks up its first character.
TEST(EnginePinyin, OnlyTheFirstThreeBytesAreTheKey) {
  std::string found;
  EXPECT_EQ(lookupPinyin("长江", found), 1);
  EXPECT_EQ(found, "chang");
}

TEST(EnginePinyin, CharactersOutsideTheTableBecomeThemselves) {
  // For a character not in the table, lookupPinyin returns 0 and leaves the output untouched.
  // characterToPinyin instead returns 1 with at most the first three bytes of the input, so "ab"
  // stays "ab". Empty input gives -1.
  const char* const unknown[] = {"丂", "龥", "a", "ab"};  // two hanzi outside GB2312, and ASCII
  for (const char* character : unknown) {
    std::string found = "x";
    EXPECT_EQ(lookupPinyin(character, found), 0) << character;
    EXPECT_EQ(found, "x") << character;
    EXPECT_EQ(characterToPinyin(character, found), 1) << character;
    EXPECT_EQ(found, std::string(character).substr(0, 3)) << character;
  }
  std::string found;
  EXPECT_EQ(characterToPinyin("", found), -1);
}

TEST(EnginePinyin, TableShape) {
  // Each row's list is a run of 3-byte UTF-8 characters, checked by the 1110xxxx lead byte. Totals
  // are checked within a tolerance. There are more entries than distinct characters because a
  // character with several readings appears in several rows.
  const std::span<const PinyinRow> rows = pinyinTable();
  std::set<std::string> syllables;
  std::set<std::string> characters;
  std::size_t entries = 0;
  std::map<int64_t, int> tones;
  for (const PinyinRow& row : rows) {
    const std::string list = row.characters;
    ASSERT_EQ(list.size() % 3, 0u) << row.tonedSyllable;
    ASSERT_FALSE(list.empty()) << row.tonedSyllable;
    for (std::size_t at = 0; at < list.size(); at += 3) {
      EXPECT_EQ(static_cast<unsigned char>(list[at]) & 0xF0, 0xE0)
          << row.tonedSyllable;  // one 3-byte character
      characters.insert(list.substr(at, 3));
    }
    entries += list.size() / 3;
    syllables.insert(row.syllable);
    ++tones[row.tone];
    EXPECT_GE(row.tone, 1);
    EXPECT_LE(row.tone, 5);
  }
  EXPECT_NEAR(static_cast<double>(rows.size()), 1280, 60);
  EXPECT_NEAR(static_cast<double>(syllables.size()), 403, 5);
  EXPECT_NEAR(static_cast<double>(entries), 7646, 200);
  EXPECT_NEAR(static_cast<double>(characters.size()), 6725, 100);
  EXPECT_LE(tones[5], 35);
}

TEST(EnginePinyin, RowsFollowTheSyllableOrderWithUmlautSyllablesBesideTheirUSyllables) {
  std::vector<std::string> order;
  for (const PinyinRow& row : pinyinTable()) {
    // A new syllable is appended only when it differs from the previous row's syllable.
    if (order.empty() || order.back() != row.syllable) order.emplace_back(row.syllable);
  }
  const auto position = [&](const std::string& syllable) {
    return std::find(order.begin(), order.end(), syllable) - order.begin();
  };
  const std::vector<std::string> run = {"lu", "lv", "luan", "lve", "lun", "luo"};
  // Each syllable of the run must sit directly after the one before it, so "lv" and "lve" fall
  // between "lu" and "luan".
  for (std::size_t i = 1; i < run.size(); ++i)
    EXPECT_EQ(position(run[i]), position(run[i - 1]) + 1) << run[i];
  EXPECT_LT(position("a"), position("ba"));
  EXPECT_LT(position("zhuo"), position("zuo"));
  // If a syllable's rows were split by another syllable, it would be appended to order twice and
  // the set would be smaller than the list.
  const std::set<std::string> once(order.begin(), order.end());
  EXPECT_EQ(once.size(), order.size());  // each syllable's rows stand together
}

TEST(EnginePinyin, HoldsEverySyllableInItsOrderWithItsToneRows) {
  std::istringstream fixedOrder(
      "a ai an ang ao ba bai ban bang bao bei ben beng bi bian biao bie bin bing bo bu ca cai can cang cao "
      "ce cen "
      "ceng cha chai chan chang chao che chen cheng chi chong chou chu chuai chuan chuang chui chun chuo ci "
      "cong "
      "cou cu cuan cui cun cuo da dai dan dang dao de dei deng di dia dian diao die ding diu dong dou du "
      "duan dui "
      "dun duo e ei en er fa fan fang fei fen feng fo fou fu ga gai gan gang gao ge gei gen geng gong gou gu "
      "gua "
      "guai guan guang gui gun guo ha hai han hang hao he hei hen heng hong hou hu hua huai huan huang hui "
      "hun huo "
      "ji jia jian jiang jiao jie jin jing jiong jiu ju juan jue jun ka kai kan kang kao ke ken keng kong "
      "kou ku "
      "kua kuai kuan kuang kui kun kuo la lai lan lang lao le lei leng li lia lian liang liao lie lin ling "
      "liu lo "
      "long lou lu lv luan lve lun luo ma mai man mang mao me mei men meng mi mian miao mie min ming miu mo "
      "mou mu "
      "na nai nan nang nao ne nei nen neng ni nian niang niao nie nin ning niu nong nou nu nv nuan nue nuo "
      "ou pa "
      "pai pan pang pao pei pen peng pi pian piao pie pin ping po pou pu qi qia qian qiang qiao qie qin qing "
      "qiong "
      "qiu qu quan que qun ran rang rao re ren reng ri rong rou ru ruan rui run ruo sa sai san sang sao se "
      "sen "
      "seng sha shai shan shang shao she shei shen sheng shi shou shu shua shuai shuan shuang shui shun shuo "
      "si "
      "song sou su suan sui sun suo ta tai tan tang tao te teng ti tian tiao tie ting tong tou tu tuan tui "
      "tun "
      "tuo wa wai wan wang wei wen weng wo wu xi xia xian xiang xiao xie xin xing xiong xiu xu xuan xue xun "
      "ya yan "
      "yang yao ye yi yin ying yong you yu yuan yue yun za zai zan zang zao ze zei zen zeng zha zhai zhan "
      "zhang "
      "zhao zhe zhei zhen zheng zhi zhong zhou zhu zhua zhuai zhuan zhuang zhui zhun zhuo zi zong zou zu "
      "zuan zui "
      "zun zuo");
  const std::vector<std::string> expectedOrder{std::istream_iterator<std::string>(fixedOrder), {}};
  ASSERT_EQ(expectedOrder.size(), 403u);
  // These are the 35 syllables that have a tone-5 row, in table order, which matches the bound of
  // 35 in TableShape.
  const std::vector<std::string> neutral = {"a",   "ba",    "bei", "bian", "bo", "chen", "da",  "de",  "e",
                                            "fu",  "heng",  "jia", "la",   "le", "lei",  "li",  "lie", "lo",
                                            "lou", "lu",    "lv",  "luo",  "ma", "me",   "men", "na",  "ne",
                                            "pa",  "shang", "shi", "wa",   "xu", "ya",   "zan", "zhe"};

  std::vector<std::string> order;
  std::map<std::string, std::vector<int64_t>> tones;
  std::vector<std::string> neutralRows;
  int rowsWithXing = 0;
  for (const PinyinRow& row : pinyinTable()) {
    const std::string syllable = row.syllable;
    if (order.empty() || order.back() != syllable) order.push_back(syllable);
    tones[syllable].push_back(row.tone);
    if (row.tone == 5) neutralRows.push_back(syllable);
    // tonedSyllable spells the syllable "lve" as "lue", so this is the only syllable whose two
    // fields differ in spelling.
    const std::string spelled = syllable == "lve" ? "lue" : syllable;
    EXPECT_EQ(row.tonedSyllable, spelled + std::to_string(row.tone));
    // 行 must be listed in exactly one row, the one that gives it "xing" in the first test.
    if (std::string(row.characters).find("行") != std::string::npos) ++rowsWithXing;
  }
  EXPECT_EQ(order, expectedOrder);
  EXPECT_EQ(neutralRows, neutral);
  EXPECT_EQ(rowsWithXing, 1);
  // Tones ascend within a syllable; "ou" alone runs twice.
  EXPECT_EQ(tones["ou"], (std::vector<int64_t>{1, 2, 4, 1, 3, 4}));
  for (const auto& [syllable, list] : tones) {
    if (syllable != "ou") {
      EXPECT_TRUE(std::is_sorted(list.begin(), list.end())) << syllable;
    }
    // No other syllable repeats a tone; "ou" has six rows but only four distinct tones.
    EXPECT_EQ(std::set<int64_t>(list.begin(), list.end()).size(), syllable == "ou" ? 4u : list.size())
        << syllable;
  }
}

TEST(EngineSyllables, SplitsIntoInitialAndFinal) {
  // Result 1 marks units that are not syllables ("sil", "sp", "-"): they go whole into initial
  // with an empty final. Result 2 marks a split. zh/ch/sh/r + i becomes "ib" and z/c/s + i becomes
  // "if". ü after j, q and y is written "v", as in "lve", but "nue" keeps "ue". The y and w forms
  // map to i and u finals, such as "you" to "iu" and "wen" to "un". A syllable without a consonant
  // takes its first letter as initial, except "er".
  const struct {
    const char* syllable;
    int32_t result;
    const char* initial;
    const char* final;
  } cases[] = {
      {"sil", 1, "sil", ""},       {"sp", 1, "sp", ""},      {"-", 1, "-", ""},
      {"er", 2, "er", "er"},       {"ou", 2, "o", "ou"},     {"e", 2, "e", "e"},
      {"ang", 2, "a", "ang"},      {"zhi", 2, "zh", "ib"},   {"chi", 2, "ch", "ib"},
      {"shi", 2, "sh", "ib"},      {"ri", 2, "r", "ib"},     {"zi", 2, "z", "if"},
      {"ci", 2, "c", "if"},        {"si", 2, "s", "if"},     {"jue", 2, "j", "ve"},
      {"yuan", 2, "y", "van"},     {"yun", 2, "y", "vn"},    {"qu", 2, "q", "v"},
      {"yue", 2, "y", "ve"},       {"ye", 2, "y", "ie"},     {"yang", 2, "y", "iang"},
      {"yong", 2, "y", "iong"},    {"you", 2, "y", "iu"},    {"wen", 2, "w", "un"},
      {"wei", 2, "w", "ui"},       {"weng", 2, "w", "ueng"}, {"wo", 2, "w", "uo"},
      {"zhang", 2, "zh", "ang"},   {"yi", 2, "y", "i"},      {"wu", 2, "w", "u"},
      {"lve", 2, "l", "ve"},       {"nue", 2, "n", "ue"},    {"gui", 2, "g", "ui"},
      {"zhuang", 2, "zh", "uang"}, {"b", 2, "b", ""},
  };
  for (const auto& c : cases) {
    std::string initial;
    std::string final;
    EXPECT_EQ(splitSyllable(c.syllable, initial, final), c.result) << c.syllable;
    EXPECT_EQ(initial, c.initial) << c.syllable;
    EXPECT_EQ(final, c.final) << c.syllable;
  }
  std::string initial;
  std::string final;
  // An empty syllable gives 0.
  EXPECT_EQ(splitSyllable("", initial, final), 0);
}

TEST(EngineSyllables, TailPhonemeOfAFinal) {
  // Examples: "ui", "ie" and "ve" end in "ei", but "ue" ends in "e". Nasal finals end in "n" or
  // "g", "ib" and "if" end in "ri" and "zi", and rests end in "sp". Unknown finals return -1 and
  // leave the output unchanged.
  const struct {
    const char* final;
    int32_t result;
    const char* tail;
  } cases[] = {
      {"sil", 1, "sp"},        {"sp", 1, "sp"},       {"a", 1, "a"},   {"ao", 1, "o"},  {"er", 1, "er"},
      {"ui", 1, "ei"},         {"ei", 1, "ei"},       {"ie", 1, "ei"}, {"ve", 1, "ei"}, {"ue", 1, "e"},
      {"e", 1, "e"},           {"ai", 1, "i"},        {"ib", 1, "ri"}, {"if", 1, "zi"}, {"i", 1, "i"},
      {"an", 1, "n"},          {"ang", 1, "g"},       {"v", 1, "v"},   {"iu", 1, "u"},  {"uo", 1, "o"},
      {"ix", -1, "unchanged"}, {"", -1, "unchanged"},
  };
  for (const auto& c : cases) {
    std::string tail = "unchanged";
    EXPECT_EQ(finalTailPhoneme(c.final, tail), c.result) << c.final;
    EXPECT_EQ(tail, c.tail) << c.final;
  }
  std::string same = "ve";  // the output may be the input's own buffer
  EXPECT_EQ(finalTailPhoneme(same, same), 1);
  EXPECT_EQ(same, "ei");
}

TEST(EngineSyllables, OnsetClassesAndUnitKinds) {
  // The class depends on the whole syllable, not only its first letter: "ge" and "gou" are class 1
  // but "gu" and "gui" are class 3. Anything that is not pinyin or a rest, including "-", gives
  // -1.
  const struct {
    const char* name;
    int32_t onset;
  } cases[] = {
      {"sp", 0},  {"sil", 0}, {"ge", 1},    {"gang", 1}, {"gou", 1}, {"a", 1},   {"er", 1},
      {"ou", 1},  {"yi", 1},  {"wu", 1},    {"la", 2},   {"ma", 2},  {"ni", 2},  {"ri", 2},
      {"gu", 3},  {"gui", 3}, {"ba", 3},    {"ta", 3},   {"fa", 4},  {"hao", 4}, {"xi", 4},
      {"shi", 5}, {"si", 5},  {"zhang", 5}, {"ci", 5},   {"-", -1},  {"", -1},   {"长", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(onsetClass(c.name), c.onset) << c.name;
  // Indexed by onset + 1 so that class -1 uses element 0; only classes 1 and 2 are voiced.
  const bool voiced[] = {false, false, true, true, false, false, false};
  for (int32_t onset = -1; onset <= 5; ++onset)
    EXPECT_EQ(isVoicedOnsetClass(onset), voiced[onset + 1]) << onset;

  // Silence and continuation match whole names only, so "spa" and "--" do not count, while "br_in"
  // also counts as a breath unit.
  EXPECT_TRUE(isSilenceUnit("sil"));
  EXPECT_TRUE(isSilenceUnit("sp"));
  EXPECT_FALSE(isSilenceUnit("spa"));
  EXPECT_TRUE(isContinuationUnit("-"));
  EXPECT_FALSE(isContinuationUnit("--"));
  EXPECT_TRUE(isBreathUnit("br"));
  EXPECT_TRUE(isBreathUnit("br_in"));
  EXPECT_FALSE(isBreathUnit("bo"));
}

TEST(EngineLyricBinding, SyllablesGoToSyllableNotesInOrderAndLeftoverNotesPause) {
  // Syllables replace, in order, each unit that is neither a rest nor "-". Note units left after
  // the syllables run out become "sp", and the existing "sp" is kept. The call also stores the
  // library and callback and zeroes the 10 existing samples without resizing them.
  SongScore score;
  score.unitNames = {"sil", "la", "-", "la", "sp", "la", "la", "sil"};
  score.samples.assign(10, 7);
  const VoiceLibrary voice;
  int calls = 0;
  const WaveWriteCallback callback = [&calls](const int16_t*, int32_t, int32_t, int32_t) { return ++calls; };
  ASSERT_EQ(engineSetLyrics(&score, &voice, {"ni", "hao", "ma"}, callback), 1);
  EXPECT_EQ(score.unitNames, (std::vector<std::string>{"sil", "ni", "-", "hao", "sp", "ma", "sp", "sil"}));
  EXPECT_EQ(score.voice, &voice);
  EXPECT_EQ(score.samples, std::vector<int16_t>(10, 0));
  // Calling the stored writeCallback runs the test lambda once, which shows the callback passed in
  // was kept in the score.
  score.writeCallback(nullptr, 0, 0, 0);
  EXPECT_EQ(calls, 1);
}

TEST(EngineLyricBinding, SurplusSyllablesAreIgnoredAndLongOnesCut) {
  SongScore score;
  score.unitNames = {"sil", "x", "sil"};
  const VoiceLibrary voice;
  // A second syllable with no note left is ignored, a null callback is accepted, and the
  // twelve-byte syllable is cut to nine bytes.
  ASSERT_EQ(engineSetLyrics(&score, &voice, {"abcdefghijkl", "extra"}, nullptr), 1);
  EXPECT_EQ(score.unitNames[1], "abcdefghi");
}

TEST(EngineLyricBinding, RefusesAMissingScoreOrLibraryAndChangesNothing) {
  SongScore score;
  score.unitNames = {"sil", "la", "sil"};
  const VoiceLibrary voice;
  // A null score gives -1 and a null library -2. In both cases the score keeps its unit names and
  // its null voice.
  EXPECT_EQ(engineSetLyrics(nullptr, &voice, {"ni"}, nullptr), -1);
  EXPECT_EQ(engineSetLyrics(&score, nullptr, {"ni"}, nullptr), -2);
  EXPECT_EQ(score.unitNames[1], "la");
  EXPECT_EQ(score.voice, nullptr);
}

}  // namespace
}  // namespace engine
