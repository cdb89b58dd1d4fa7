/*
 * Checks request parameters against text, integer, id and paging rules, refusing with an ApiError
 * of codes::kInvalid whose message names the parameter. Text checks decode with Qt's strict UTF-8
 * decoder and then scan the code points with hidesWhatItSays; paging builds on integer().
 */
#include "server/Params.h"

#include <QChar>
#include <QList>
#include <QStringDecoder>

#include <algorithm>
#include <charconv>

namespace server {
namespace {

constexpr int64_t kMaxOffset = 1'000'000;

[[noreturn]] void refuse(const std::string& message) { throw ApiError(codes::kInvalid, message); }

}  // namespace

std::optional<std::u32string> decodeUtf8(const std::string& text) {
  // NUL is checked first because a decoder takes it as a valid character.
  if (text.find('\0') != std::string::npos) return std::nullopt;
  // Qt's decoder refuses overlong forms, encoded surrogates and code points
  // beyond U+10FFFF; a leading byte order mark is kept as a character.
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  const QString decoded = decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  // Any malformed sequence sets the error, and the whole text is refused.
  if (decoder.hasError()) return std::nullopt;
  // toUcs4 joins surrogate pairs, so each element is one code point; "é😀" gives 2.
  const QList<uint> points = decoded.toUcs4();
  return std::u32string(points.begin(), points.end());
}

bool hidesWhatItSays(const std::u32string& text) {
  constexpr char32_t kZeroWidthJoiner = 0x200D;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only format characters (category Cf) matter; any of them other than the zero-width joiner,
    // or a joiner at the start, hides.
    if (QChar::category(text[i]) != QChar::Other_Format) continue;
    if (text[i] != kZeroWidthJoiner || i == 0) return true;
    // The joiner passes only after these categories; after a letter such as "a" it is refused.
    switch (QChar::category(text[i - 1])) {
      case QChar::Symbol_Other:     // a pictograph
      case QChar::Symbol_Modifier:  // a skin tone
      case QChar::Mark_NonSpacing:  // the emoji presentation selector
      case QChar::Mark_Enclosing:   // a keycap
        break;
      default:
        return true;
    }
  }
  return false;
}

std::optional<size_t> codePointCount(const std::string& text) {
  const auto decoded = decodeUtf8(text);
  if (!decoded) return std::nullopt;
  return decoded->size();
}

size_t utf16Length(const std::string& text) {
  size_t units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Continuation bytes (10xxxxxx) are skipped; a four-byte lead (11110xxx, so byte >> 3 is 0x1E)
    // counts 2 units for its surrogate pair. "a😀" gives 3.
    if ((byte & 0xC0) != 0x80) units += (byte >> 3) == 0x1E ? 2 : 1;
  }
  return units;
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

bool isValidId(const std::string& text) {
  if (text.empty() || text.size() > 64) return false;
  for (const char c : text) {
    // Plain ASCII range checks, independent of locale.
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

std::optional<std::string> Params::text(const std::string& name, size_t maxLength) const {
  const auto found = request_.params.find(name);
  // An empty value counts as absent.
  if (found == request_.params.end() || found->second.empty()) return std::nullopt;
  const auto characters = decodeUtf8(found->second);
  if (!characters) refuse("参数 " + name + " 不是有效的文字");
  // The limit counts code points: 10 Chinese characters count 10, though they take 30 bytes.
  if (characters->size() > maxLength)
    refuse("参数 " + name + " 太长，最多 " + std::to_string(maxLength) + " 个字");
  // Texts are shown to others, who must read what was written.
  if (hidesWhatItSays(*characters)) refuse("参数 " + name + " 含有不允许的控制字符");
  // The original bytes are returned, untrimmed.
  return found->second;
}

std::string Params::requiredText(const std::string& name, size_t maxLength) const {
  const auto value = text(name, maxLength);
  // Whitespace-only counts as missing.
  if (!value || trimmed(*value).empty()) refuse("缺少参数 " + name);
  return *value;
}

std::optional<int64_t> Params::integer(const std::string& name, int64_t min, int64_t max) const {
  const auto found = request_.params.find(name);
  // Unlike text(), an empty value is present and then refused as not an integer.
  if (found == request_.params.end()) return std::nullopt;
  const std::string& text = found->second;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars takes a leading '-' but not '+' or spaces; values beyond int64_t give an error and
  // are refused.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    refuse("参数 " + name + " 应为整数");
  }
  if (value < min || value > max) {
    refuse("参数 " + name + " 应在 " + std::to_string(min) + " 到 " + std::to_string(max) + " 之间");
  }
  return value;
}

std::optional<std::string> Params::id(const std::string& name) const {
  const auto found = request_.params.find(name);
  if (found == request_.params.end() || found->second.empty()) return std::nullopt;
  if (!isValidId(found->second)) refuse("参数 " + name + " 不是有效的编号");
  return found->second;
}

Paging Params::paging(int64_t defaultLimit, int64_t maxLimit) const {
  Paging paging;
  // A limit above maxLimit is capped rather than refused; below 1 it is refused.
  paging.limit = std::min(integer("limit", 1, INT32_MAX).value_or(defaultLimit), maxLimit);
  const int64_t page = integer("page", 0, kMaxOffset).value_or(0);
  // Both factors are bounded, so the product cannot overflow; with limit 100, page 10001 gives
  // 1,000,100 and is refused.
  if (page * paging.limit > kMaxOffset) refuse("参数 page 太大");
  paging.offset = page * paging.limit;
  return paging;
}

}  // namespace server
