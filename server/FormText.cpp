/*
 * Decodes url-encoded "name=value&..." text into a map, and lower-cases text. The text is split
 * into pairs at each '&', and each pair at its first '='. Both halves are percent-decoded, and
 * each decoded half must then pass decodeUtf8.
 */
#include "server/FormText.h"

#include "server/Params.h"

#include <algorithm>

namespace server {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percentDecoded(const std::string& text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // '+' becomes a space, while "%2B" yields a literal '+'.
    if (text[i] == '+') {
      decoded += ' ';
    } else if (text[i] == '%') {
      // A '%' needs two characters after it, so "%4" at the end fails.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = hexValue(text[i + 1]);
      const int low = hexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      // Two hex digits make one byte, so "%E4" gives 0xE4; the multi-byte sequence is only checked
      // as UTF-8 after the whole text is decoded.
      decoded += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  if (!decodeUtf8(decoded)) return std::nullopt;
  return decoded;
}

}  // namespace

// Empty text gives an empty map. Empty pairs, as in "a=1&&b=2" or a trailing '&', are skipped.
// "a=b=c" gives a value of "b=c". A pair without '=', an empty name or a repeated name fails the
// whole text.
std::optional<std::map<std::string, std::string>> parseFormText(const std::string& text) {
  std::map<std::string, std::string> params;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string::npos) end = text.size();
    const std::string pair = text.substr(start, end - start);
    start = end + 1;
    if (pair.empty()) continue;
    const size_t equals = pair.find('=');
    if (equals == std::string::npos) return std::nullopt;
    const auto name = percentDecoded(pair.substr(0, equals));
    const auto value = percentDecoded(pair.substr(equals + 1));
    if (!name || !value || name->empty() || !params.emplace(*name, *value).second) return std::nullopt;
  }
  return params;
}

std::string lowerCase(std::string text) {
  // Each byte is cast to unsigned char before tolower, so bytes above 127 are passed as a value in
  // range.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace server
