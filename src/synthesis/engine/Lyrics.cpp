/*
 * Turns lyric characters into toneless pinyin syllables by scanning the pinyin table, splits
 * syllables into initial and final, classifies unit names by their onset, and binds syllables to a
 * score's notes. Characters are taken as three-byte UTF-8 groups; nothing here checks that a group
 * is a whole character. engineSetLyrics gives the score its voice, callback and zeroed samples.
 */
#include "synthesis/engine/Lyrics.h"

#include <algorithm>
#include <utility>

#include "synthesis/engine/PinyinTable.h"

namespace engine {
namespace {

constexpr std::size_t kCharacterBytes = 3;

bool startsWithAny(std::string_view text, std::initializer_list<std::string_view> prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [text](std::string_view prefix) { return text.starts_with(prefix); });
}

bool isAnyOf(std::string_view text, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), text) != names.end();
}

bool firstLetterIn(std::string_view text, std::string_view letters) {
  return !text.empty() && letters.find(text.front()) != std::string_view::npos;
}

// Spellings with a written "y" or "w" whose final is the syllable with that letter replaced.
bool replacesGlide(std::string_view syllable) {
  return isAnyOf(syllable,
                 {"ye", "yan", "yang", "ya", "yao", "yong", "wa", "wai", "wan", "wang", "weng", "wo"});
}

// The tail phoneme by the final's last letters, rules in the order they are tested; empty when
// none applies.
std::string_view tailOfFinal(std::string_view final) {
  if (final.empty()) return {};
  const char last = final.back();
  const std::string_view lastTwo = final.size() >= 2 ? final.substr(final.size() - 2) : std::string_view{};
  if (last == 'a') return "a";
  if (last == 'o') return "o";
  if (last == 'r') return "er";
  // Tested before the lone 'e' rule, so "ie" and "ve" end in "ei" while a plain final "e" gives
  // "e"; "ui" also gives "ei", not "i".
  if (isAnyOf(lastTwo, {"ei", "ui", "ie", "ve"})) return "ei";
  if (last == 'e') return "e";
  if (lastTwo == "ai") return "i";
  // 'b' and 'f' end the placeholder finals "ib" and "if" that splitSyllable gives to zhi, chi,
  // shi, ri and to zi, ci, si.
  constexpr std::pair<char, std::string_view> kByLastLetter[] = {
      {'b', "ri"}, {'f', "zi"}, {'i', "i"}, {'n', "n"}, {'g', "g"}, {'v', "v"}, {'u', "u"}};
  for (const auto& [letter, tail] : kByLastLetter) {
    if (last == letter) return tail;
  }
  return {};
}

}  // namespace

int32_t lookupPinyin(std::string_view character, std::string& syllable) {
  if (character.size() < kCharacterBytes) return 0;
  const std::string_view key = character.substr(0, kCharacterBytes);
  // Every row is scanned in order, and each row packs its characters as consecutive three-byte
  // groups. The first row holding the key wins, so a character listed under two syllables reads as
  // the earlier one.
  for (const PinyinRow& row : pinyinTable()) {
    const std::string_view characters(row.characters);
    for (std::size_t at = 0; at + kCharacterBytes <= characters.size(); at += kCharacterBytes) {
      if (characters.substr(at, kCharacterBytes) == key) {
        syllable = row.syllable;
        return 1;
      }
    }
  }
  return 0;
}

int32_t characterToPinyin(std::string_view character, std::string& syllable) {
  if (character.empty()) return -1;
  // An unknown character becomes its own first three bytes; non-empty input shorter than that is
  // copied whole.
  if (lookupPinyin(character, syllable) == 0) syllable = std::string(character.substr(0, kCharacterBytes));
  return 1;
}

int32_t engineCharacterToPinyin(std::string_view character, std::string& syllable) {
  return characterToPinyin(character, syllable);
}

int32_t splitSyllable(std::string_view syllable, std::string& initial, std::string& final) {
  if (syllable.empty()) return 0;
  if (isSilenceUnit(syllable) || isContinuationUnit(syllable)) {
    initial = std::string(syllable);
    final.clear();
    return 1;
  }
  final = std::string(syllable);
  // The order of the tests matters: "er..." is caught before the vowel-initial rule, and
  // zhi/chi/shi/ri before the general split.
  if (syllable.starts_with("er")) {
    initial = "er";
  } else if (firstLetterIn(syllable, "oea")) {
    // A vowel-initial syllable keeps its whole spelling as the final, and its first letter serves
    // as the initial: "ai" gives "a" + "ai".
    initial = syllable.substr(0, 1);
  } else if (isAnyOf(syllable, {"zhi", "chi", "shi", "ri"})) {
    initial = syllable.substr(0, syllable.size() - 1);
    final = "ib";
  } else if (isAnyOf(syllable, {"zi", "ci", "si"})) {
    initial = syllable.substr(0, 1);
    final = "if";
  } else if (startsWithAny(syllable, {"ju", "qu", "xu", "yu"})) {
    initial = syllable.substr(0, 1);
    // The "u" after j, q, x or y is the ü sound: "juan" gives "j" + "van", and "yu" gives "y" +
    // "v".
    final = "v" + std::string(syllable.substr(2));
  } else if (replacesGlide(syllable)) {
    initial = syllable.substr(0, 1);
    // y becomes i and w becomes u in front of the rest: "yang" gives "y" + "iang", and "wo" gives
    // "w" + "uo".
    final = (syllable.front() == 'y' ? "i" : "u") + std::string(syllable.substr(1));
  } else if (syllable == "you") {
    initial = "y";
    final = "iu";
  } else if (syllable == "wen") {
    initial = "w";
    final = "un";
  } else if (syllable == "wei") {
    initial = "w";
    final = "ui";
  } else {
    // A second letter 'h' makes a two-letter initial: "zhang" gives "zh" + "ang", and "ba" gives
    // "b" + "a".
    const std::size_t initialLength = (syllable.size() >= 2 && syllable[1] == 'h') ? 2 : 1;
    initial = syllable.substr(0, initialLength);
    final = syllable.substr(initialLength);
  }
  return 2;
}

int32_t finalTailPhoneme(std::string_view final, std::string& tail) {
  if (isSilenceUnit(final)) {
    tail = "sp";
    return 1;
  }
  const std::string_view found = tailOfFinal(final);
  if (found.empty()) return -1;
  tail = std::string(found);
  return 1;
}

int32_t onsetClass(std::string_view unitName) {
  if (isSilenceUnit(unitName)) return 0;
  // Rules are tried in order, so "ga", "go" and "ge" count as vowel-like before the stop rule for
  // g can apply.
  if (startsWithAny(unitName, {"ga", "go", "ge"})) return 1;  // "ger" begins with "ge"
  if (firstLetterIn(unitName, "aeo") || unitName.starts_with("er")) return 1;
  if (firstLetterIn(unitName, "iuvwy")) return 1;
  if (firstLetterIn(unitName, "lmnr")) return 2;
  if (firstLetterIn(unitName, "bdgkpt")) return 3;
  if (firstLetterIn(unitName, "fhjqx")) return 4;
  if (startsWithAny(unitName, {"zh", "ch", "sh"}) || firstLetterIn(unitName, "czs")) return 5;
  return -1;
}

bool isVoicedOnsetClass(int32_t onset) { return onset == 1 || onset == 2; }

bool isSilenceUnit(std::string_view unitName) { return unitName == "sil" || unitName == "sp"; }

bool isContinuationUnit(std::string_view unitName) { return unitName == "-"; }

bool isBreathUnit(std::string_view unitName) { return unitName.starts_with("br"); }

int32_t engineSetLyrics(SongScore* score, const VoiceLibrary* voice,
                        const std::vector<std::string>& syllables, WaveWriteCallback writeCallback) {
  if (score == nullptr) return -1;
  if (voice == nullptr) return -2;
  score->voice = voice;
  std::size_t next = 0;
  // Only syllable notes take lyrics; "sil", "sp" and "-" keep their names. With three syllables
  // and five syllable notes, the last two notes become "sp"; syllables beyond the notes are
  // ignored. Each syllable is cut to kUnitNameCapacity bytes.
  for (std::string& name : score->unitNames) {
    if (isSilenceUnit(name) || isContinuationUnit(name)) continue;
    name = next < syllables.size() ? syllables[next++].substr(0, kUnitNameCapacity) : "sp";
  }
  score->writeCallback = std::move(writeCallback);
  // The whole sample buffer is zeroed, so nothing from an earlier synthesis remains in it.
  std::fill(score->samples.begin(), score->samples.end(), int16_t{0});
  return 1;
}

}  // namespace engine
