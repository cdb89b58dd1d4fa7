/*
 * Reads the engine's text files one line at a time, either from a file opened in binary mode or
 * from a view already in memory. It splits lines into fields and turns fields into numbers the
 * same way whatever the locale.
 */
#include "synthesis/engine/TextReader.h"

#include <locale.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>

namespace engine {

FileHandle openForReading(std::string_view path) {
  // The view may not end in a NUL, so it is copied into a std::string before fopen gets it.
  const std::string terminated(path);
  return FileHandle(std::fopen(terminated.c_str(), "rb"));
}

LineReader::LineReader(std::string_view path) : file_(openForReading(path)) {}

int LineReader::nextCharacter() {
  if (!inMemory_) return std::getc(file_.get());
  // Bytes go through unsigned char so that a byte of 0xFF comes back as 255 and is not mistaken
  // for EOF (-1).
  return position_ < text_.size() ? static_cast<unsigned char>(text_[position_++]) : EOF;
}

bool LineReader::readTextLine(std::string& line) {
  line.clear();
  if (!isOpen()) return false;
  int c = nextCharacter();
  while (c == '\n') c = nextCharacter();
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    line.push_back(static_cast<char>(c));
    c = nextCharacter();
  }
  return true;
}

std::string_view FieldCursor::nextToken() {
  std::size_t begin = position_;
  while (begin < text_.size() && text_[begin] == separator_) ++begin;
  std::size_t end = begin;
  while (end < text_.size() && text_[end] != separator_) ++end;
  const std::size_t copied = end - begin;
  position_ = std::min(text_.size(), position_ + copied + 1);
  return text_.substr(begin, copied);
}

int32_t parseInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    // The value is clamped at 2^31, which keeps the multiply from overflowing. "99999999999" reads
    // as 2147483647, and "-99999999999" reads as -2147483648.
    value = std::min(kLimit, value * 10 + (text[i] - '0'));
  }
  if (negative) return static_cast<int32_t>(-value);
  return static_cast<int32_t>(std::min(value, kLimit - 1));
}

double parseFraction(std::string_view text) {
  // The C locale object is made once, on the first call, and shared by every later call.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  const std::string terminated(text);
  return strtod_l(terminated.c_str(), nullptr, cLocale);
}

}  // namespace engine
