#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

FileHandle openForReading(std::string_view path);

// The text of an engine file already in memory.
struct TextInMemory {
  std::string_view text;
};

// Reads the text files of the engine line by line with buffered reads, from a file or from memory.
// Empty lines are skipped; the "\n" is not kept (a "\r" is); a last line without "\n" is read
// whole. Lines have no length limit, so a long one is never split into two.
class LineReader {
 public:
  explicit LineReader(std::string_view path);
  explicit LineReader(TextInMemory text) : text_(text.text), inMemory_(true) {}
  bool isOpen() const { return inMemory_ || file_ != nullptr; }
  // False when no line is left.
  bool readTextLine(std::string& line);

 private:
  int nextCharacter();

  FileHandle file_;
  std::string_view text_;
  std::size_t position_ = 0;
  bool inMemory_ = false;
};

// Steps through the fields of a line. A field is found by skipping separators and copying up to the
// next one; the cursor then moves by the field's length plus one, so fields are separated by exactly
// one separator.
class FieldCursor {
 public:
  FieldCursor(std::string_view text, char separator) : text_(text), separator_(separator) {}
  std::string_view nextToken();
  // Everything from the cursor on: the last field of a line.
  std::string_view rest() const { return text_.substr(position_); }

 private:
  std::string_view text_;
  char separator_;
  std::size_t position_ = 0;
};

// As atoi reads: leading white space, a sign and digits; no digits reads as 0. Saturates instead of
// overflowing.
int32_t parseInteger(std::string_view text);
// As atof reads, always with "." as the decimal point whatever the process locale.
double parseFraction(std::string_view text);

}  // namespace engine
