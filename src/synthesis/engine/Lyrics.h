#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "synthesis/engine/SongScore.h"

namespace engine {

// The toneless syllable of a character (its first three UTF-8 bytes). Answers 1 and the syllable,
// or 0 when no row of the pinyin table holds the character.
int32_t lookupPinyin(std::string_view character, std::string& syllable);

// As lookupPinyin, but a character no row holds gives its own three bytes as the "syllable"
// (which names no recording, so the note is sung as a pause). -1 for an empty character, else 1.
int32_t characterToPinyin(std::string_view character, std::string& syllable);
int32_t engineCharacterToPinyin(std::string_view character, std::string& syllable);

// Splits a syllable into initial and final. 0 for an empty syllable; 1 for "sil", "sp" and "-"
// (initial is the name, final empty); 2 for a syllable.
int32_t splitSyllable(std::string_view syllable, std::string& initial, std::string& final);

// The phoneme a final ends in, used to name transition units ("a-zh").
// 1 and the tail in `tail`, or -1 with `tail` unchanged.
int32_t finalTailPhoneme(std::string_view final, std::string& tail);

// 0 rests, 1 vowel-like, 2 voiced consonants, 3 stops, 4 fricatives, 5 sibilants, -1 unknown.
int32_t onsetClass(std::string_view unitName);
bool isVoicedOnsetClass(int32_t onset);

bool isSilenceUnit(std::string_view unitName);
bool isContinuationUnit(std::string_view unitName);
bool isBreathUnit(std::string_view unitName);

// Binds syllables in order to the score's syllable notes; notes left over become "sp".
// Sets the voice and the callback and zeroes the samples. -1 no score, -2 no library, else 1.
int32_t engineSetLyrics(SongScore* score, const VoiceLibrary* voice,
                        const std::vector<std::string>& syllables, WaveWriteCallback writeCallback);

}  // namespace engine
