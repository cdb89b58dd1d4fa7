#pragma once

#include <cstdint>
#include <span>

namespace engine {

// One reading of the built-in pinyin table. Only the syllable and the characters are read.
struct PinyinRow {
  const char* syllable;       // toneless; ü written "v" after l and n
  const char* tonedSyllable;  // syllable and tone digit
  int64_t tone;               // 1 to 5, 5 neutral
  const char* characters;     // concatenated characters, three UTF-8 bytes each
};

// The rows in lookup order: a character's first row gives its reading.
std::span<const PinyinRow> pinyinTable();

}  // namespace engine
