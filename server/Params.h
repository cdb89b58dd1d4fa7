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

// A name is shown as a label, so it may not hold direction controls; other
// texts may (a lyric or an introduction can mix scripts on purpose).
enum class TextKind { Free, Name };

// Typed reading of request parameters. Every refusal is an ApiError 422 with a
// message naming what is wrong, so bad input never reaches the database.
class Params {
 public:
  explicit Params(const ApiRequest& request) : request_(request) {}

  // A text of at most `maxLength` characters (Unicode code points); absent
  // or empty gives nothing. Invalid UTF-8 is refused.
  std::optional<std::string> text(const std::string& name, size_t maxLength,
                                  TextKind kind = TextKind::Free) const;
  // As text(), but absent or blank is refused.
  std::string requiredText(const std::string& name, size_t maxLength, TextKind kind = TextKind::Free) const;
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
// U+061C, U+200E/F, U+202A-E and U+2066-9.
bool isBidiControl(char32_t c);
// The number of Unicode code points, or nothing when `text` is not UTF-8.
std::optional<size_t> codePointCount(const std::string& text);
// The number of UTF-16 units `text` takes (for limits the client counts so).
size_t utf16Length(const std::string& text);
std::string trimmed(const std::string& text);

}  // namespace server
