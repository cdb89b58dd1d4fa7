/*
 * Writes JSON text that matches nlohmann::json's dump() output without building a tree. Strings
 * are escaped here by hand, and dump() itself takes over any text holding a malformed UTF-8
 * sequence; doubles go through nlohmann's own to_chars. JsonWriter appends straight to text_, with
 * open_ as a stack of open containers and members_ recording where each member of every open
 * object starts, so endObject can sort that object's members by name in place and then drop their
 * records. afterKey_ links key() to the following value call, and beforeValue places commas and
 * throws std::logic_error on misuse.
 */
#include "server/JsonWriter.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace server {
namespace {

// The length of the well-formed UTF-8 sequence at `i` (lead byte 0x80 or
// above), or 0 when it is not one: no overlong forms, no surrogates, nothing
// past U+10FFFF.
size_t utf8SequenceLength(std::string_view text, size_t i) {
  // Bytes are read as unsigned char so the hex range comparisons below hold even where char is
  // signed.
  const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(i);
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // 0xC0 and 0xC1 could only start overlong two-byte forms, so they fall to the final branch and
  // are refused.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // After 0xE0 a second byte below 0xA0 would be an overlong form; after 0xED one above 0x9F
    // would encode a surrogate (U+D800 to U+DFFF).
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // After 0xF0 a second byte below 0x90 would be overlong; after 0xF4 one above 0x8F would go
    // past U+10FFFF, e.g. F4 90 80 80 would be U+110000.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as malformed, and no byte past the end is
  // read.
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  // Bytes after the second only need to be continuation bytes (0x80 to 0xBF).
  for (size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

// The escape of a byte below 0x20, a quote or a backslash.
void appendEscape(std::string& out, unsigned char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    default: {
      constexpr char kHex[] = "0123456789abcdef";
      const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      out.append(escape, sizeof escape);
    }
  }
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
  // Remembered so a fallback can discard everything this call has appended.
  const size_t start = out.size();
  out += '"';
  size_t plain = 0;  // start of the run of bytes copied as they are
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A valid multi-byte sequence is checked but left in the plain run and copied unchanged.
    if (c >= 0x80) {
      const size_t length = utf8SequenceLength(text, i);
      if (length == 0) {
        // A stray byte: dump() puts U+FFFD in its place, in its own way.
        out.resize(start);
        out += dumpJson(std::string(text));
        return;
      }
      i += length;
    } else if (c < 0x20 || c == '"' || c == '\\') {
      // The plain run is flushed before each escape, keeping the output in the text's order.
      out.append(text.data() + plain, i - plain);
      appendEscape(out, c);
      plain = ++i;
    } else {
      ++i;
    }
  }
  // Flushes the last plain run, which is the whole text when nothing needed escaping.
  out.append(text.data() + plain, text.size() - plain);
  out += '"';
}

std::string dumpJson(const nlohmann::json& value) {
  // An indent of -1 gives compact output; the replace handler substitutes bad bytes instead of
  // throwing.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

JsonWriter& JsonWriter::beginObject() {
  beforeValue();
  text_ += '{';
  // firstMember is members_.size() now, so this object's members are the records added from here
  // on; nested objects push and remove theirs above it.
  open_.push_back({true, true, members_.size()});
  return *this;
}

JsonWriter& JsonWriter::endObject() {
  // afterKey_ refuses a close while a name still waits for its value.
  if (open_.empty() || !open_.back().isObject || afterKey_) throw std::logic_error("no object to close");
  // Trimming members_ after the sort leaves the enclosing object's records last again.
  putMembersInOrder(open_.back().firstMember);
  members_.resize(open_.back().firstMember);
  open_.pop_back();
  text_ += '}';
  return *this;
}

JsonWriter& JsonWriter::beginArray() {
  beforeValue();
  text_ += '[';
  open_.push_back({false, true, members_.size()});
  return *this;
}

JsonWriter& JsonWriter::endArray() {
  // Arrays keep no member records, so closing one needs no reordering.
  if (open_.empty() || open_.back().isObject) throw std::logic_error("no array to close");
  open_.pop_back();
  text_ += ']';
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  if (open_.empty() || !open_.back().isObject || afterKey_)
    throw std::logic_error("a name outside an object");
  // A name with no byte that dump() would escape is written raw and yields the same bytes, and
  // nameOf can compare it as it stands.
  const bool plain = std::none_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x80 || c == '"' ||
           c == '\\';
  });
  if (!plain) throw std::logic_error("a member name that needs escaping");
  // Every member but the first of its object gets a leading comma.
  if (!open_.back().empty) text_ += ',';
  open_.back().empty = false;
  // The recorded start is the name's opening quote; nameOf skips that one byte.
  members_.push_back({text_.size(), name.size()});
  text_ += '"';
  text_ += name;
  text_ += "\":";
  // The next value call sees afterKey_ and writes no comma.
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
  beforeValue();
  appendJsonString(text_, text);
  return *this;
}

JsonWriter& JsonWriter::value(double number) {
  // NaN and infinities are written as null.
  if (!std::isfinite(number)) return literal("null");
  beforeValue();
  std::array<char, 64> digits;
  const char* end = nlohmann::detail::to_chars(digits.data(), digits.data() + digits.size(), number);
  text_.append(digits.data(), static_cast<size_t>(end - digits.data()));
  return *this;
}

JsonWriter& JsonWriter::literal(std::string_view text) {
  beforeValue();
  text_ += text;
  return *this;
}

JsonWriter& JsonWriter::integer(int64_t number) {
  beforeValue();
  // 24 bytes fit any int64_t; INT64_MIN takes 20 characters with its sign.
  std::array<char, 24> digits;
  const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), number);
  text_.append(digits.data(), static_cast<size_t>(written.ptr - digits.data()));
  return *this;
}

void JsonWriter::beforeValue() {
  // A value right after a key needs no comma and no further checks.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (open_.empty()) {
    // Text at the top level with no container open means a complete value has already been
    // written.
    if (!text_.empty()) throw std::logic_error("a second value at the top");
    return;
  }
  // Inside an object every value must come through key().
  if (open_.back().isObject) throw std::logic_error("a member without a name");
  if (!open_.back().empty) text_ += ',';
  open_.back().empty = false;
}

std::string_view JsonWriter::nameOf(const Member& member) const {
  return std::string_view(text_).substr(member.start + 1, member.nameLength);
}

// Sorts the members from `firstMember` on by name, as a std::map keeps them;
// objects written in order already are left as they are.
void JsonWriter::putMembersInOrder(size_t firstMember) {
  // Nested objects have already closed and removed their records, so the range from firstMember
  // holds exactly this object's members.
  const auto begin = members_.begin() + static_cast<ptrdiff_t>(firstMember);
  const auto end = members_.end();
  const auto byName = [this](const Member& a, const Member& b) { return nameOf(a) < nameOf(b); };
  const auto sameName = [this](const Member& a, const Member& b) { return nameOf(a) == nameOf(b); };
  // Objects written in name order skip the copy entirely.
  if (!std::is_sorted(begin, end, byName)) {
    // Each member runs from its name to the comma before the next one (or
    // the end); the sort moves the ends with the starts.
    const size_t regionStart = begin->start;
    std::vector<std::pair<Member, size_t>> spans;
    for (auto it = begin; it != end; ++it)
      spans.emplace_back(*it, it + 1 == end ? text_.size() : (it + 1)->start - 1);
    std::sort(spans.begin(), spans.end(),
              [&](const auto& a, const auto& b) { return byName(a.first, b.first); });
    reordered_.clear();
    for (auto& [member, spanEnd] : spans) {
      if (!reordered_.empty()) reordered_ += ',';
      // In the example, "a" moves to 1 and "b" to 7 after its comma; the object keeps its length,
      // so enclosing records stay valid.
      const size_t start = regionStart + reordered_.size();
      reordered_.append(text_, member.start, spanEnd - member.start);
      member.start = start;
    }
    text_.replace(regionStart, text_.size() - regionStart, reordered_);
    // Updated starts are written back so nameOf and the duplicate check read the names at their
    // new places.
    std::transform(spans.begin(), spans.end(), begin, [](const auto& span) { return span.first; });
  }
  // After sorting, equal names sit side by side; this runs whether or not a reorder was needed.
  if (std::adjacent_find(begin, end, sameName) != end) throw std::logic_error("a member written twice");
}

}  // namespace server
