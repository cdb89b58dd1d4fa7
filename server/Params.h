#pragma once

#include "server/ApiTypes.h"

#include <cstdint>
#include <optional>
#include <string>

namespace server {

// A list's page size when the request names none, and the most it may ask for.
inline constexpr int64_t kPageSize = 20;
inline constexpr int64_t kMaxPageSize = 100;

// One page of a list: "page" is 0-based and absent for page 0.
struct Paging {
  int64_t limit = 20;
  int64_t offset = 0;
};

// Typed reading of request parameters. Every refusal is an ApiError 422 with a
// message naming what is wrong, so bad input never reaches the database.
class Params {
 public:
  explicit Params(const ApiRequest& request) : request_(request) {}

  // A text of at most `maxLength` characters (Unicode code points); absent
  // or empty gives nothing. Invalid UTF-8 is refused, and so is a text that
  // would read otherwise than it is (see hidesWhatItSays).
  std::optional<std::string> text(const std::string& name, size_t maxLength) const;
  // As text(), but absent or blank is refused.
  std::string requiredText(const std::string& name, size_t maxLength) const;
  // A decimal integer in [min, max]; absent gives nothing.
  std::optional<int64_t> integer(const std::string& name, int64_t min, int64_t max) const;
  // An id: letters and digits only, so it can never name a path.
  std::optional<std::string> id(const std::string& name) const;
  // "limit" (default `defaultLimit`, capped at `maxLimit`) and "page".
  Paging paging(int64_t defaultLimit, int64_t maxLimit) const;

 private:
  const ApiRequest& request_;
};

// Letters and digits only, 1 to 64 of them.
bool isValidId(const std::string& text);
// The code points of `text`, or nothing when it is not well-formed UTF-8
// (overlong forms, surrogates and code points past U+10FFFF are not) or
// holds NUL.
std::optional<std::u32string> decodeUtf8(const std::string& text);
// Whether a text holds a character that changes how it reads without
// showing itself: a direction control (U+061C, U+200E/F, U+202A-E,
// U+2066-9, which can draw "\u202Eexe.txt" as "txt.exe") or any other
// invisible format character (Unicode's category Cf: zero-width spaces,
// word joiners, soft hyphens, tag characters), so that two texts that
// look the same are the same. The zero-width joiner is kept where emoji
// sequences need it, after a symbol or a modifier; after a letter or digit
// it only hides.
bool hidesWhatItSays(const std::u32string& text);
// The number of Unicode code points, or nothing when `text` is not UTF-8.
std::optional<size_t> codePointCount(const std::string& text);
// The number of UTF-16 units `text` takes (for limits the client counts so).
size_t utf16Length(const std::string& text);
std::string trimmed(const std::string& text);

}  // namespace server
