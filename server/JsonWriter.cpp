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
  const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(i);
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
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
  const size_t start = out.size();
  out += '"';
  size_t plain = 0;  // start of the run of bytes copied as they are
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const size_t length = utf8SequenceLength(text, i);
      if (length == 0) {
        // A stray byte: dump() puts U+FFFD in its place, in its own way.
        out.resize(start);
        out +=
            nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
      }
      i += length;
    } else if (c < 0x20 || c == '"' || c == '\\') {
      out.append(text.data() + plain, i - plain);
      appendEscape(out, c);
      plain = ++i;
    } else {
      ++i;
    }
  }
  out.append(text.data() + plain, text.size() - plain);
  out += '"';
}

JsonWriter& JsonWriter::beginObject() {
  beforeValue();
  text_ += '{';
  open_.push_back({true, true, memberStarts_.size()});
  return *this;
}

JsonWriter& JsonWriter::endObject() {
  if (open_.empty() || !open_.back().isObject || afterKey_) throw std::logic_error("no object to close");
  putMembersInOrder(open_.back().firstMember);
  memberStarts_.resize(open_.back().firstMember);
  open_.pop_back();
  text_ += '}';
  return *this;
}

JsonWriter& JsonWriter::beginArray() {
  beforeValue();
  text_ += '[';
  open_.push_back({false, true, memberStarts_.size()});
  return *this;
}

JsonWriter& JsonWriter::endArray() {
  if (open_.empty() || open_.back().isObject) throw std::logic_error("no array to close");
  open_.pop_back();
  text_ += ']';
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  if (open_.empty() || !open_.back().isObject || afterKey_)
    throw std::logic_error("a name outside an object");
  const bool plain = std::none_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x80 || c == '"' ||
           c == '\\';
  });
  if (!plain) throw std::logic_error("a member name that needs escaping");
  if (!open_.back().empty) text_ += ',';
  open_.back().empty = false;
  memberStarts_.push_back(text_.size());
  text_ += '"';
  text_ += name;
  text_ += "\":";
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
  beforeValue();
  appendJsonString(text_, text);
  return *this;
}

JsonWriter& JsonWriter::value(double number) {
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
  std::array<char, 24> digits;
  const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), number);
  text_.append(digits.data(), static_cast<size_t>(written.ptr - digits.data()));
  return *this;
}

void JsonWriter::beforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (open_.empty()) {
    if (!text_.empty()) throw std::logic_error("a second value at the top");
    return;
  }
  if (open_.back().isObject) throw std::logic_error("a member without a name");
  if (!open_.back().empty) text_ += ',';
  open_.back().empty = false;
}

std::string_view JsonWriter::nameAt(size_t offset) const {
  const size_t end = text_.find('"', offset + 1);
  return std::string_view(text_).substr(offset + 1, end - offset - 1);
}

// Sorts the members from `firstMember` on by name, as a std::map keeps them;
// most objects are written in order already and are left as they are.
void JsonWriter::putMembersInOrder(size_t firstMember) {
  const auto begin = memberStarts_.begin() + static_cast<ptrdiff_t>(firstMember);
  const auto end = memberStarts_.end();
  const auto byName = [this](size_t a, size_t b) { return nameAt(a) < nameAt(b); };
  const auto sameName = [this](size_t a, size_t b) { return nameAt(a) == nameAt(b); };
  if (std::is_sorted(begin, end, byName)) {
    if (std::adjacent_find(begin, end, sameName) != end) throw std::logic_error("a member written twice");
    return;
  }
  // Each member runs from its name to the comma before the next one.
  const size_t regionStart = *begin;
  const size_t regionEnd = text_.size();
  std::vector<std::pair<size_t, size_t>> members;
  for (auto it = begin; it != end; ++it) {
    const size_t next = it + 1 == end ? regionEnd + 1 : *(it + 1);
    members.emplace_back(*it, next - 1);
  }
  std::sort(members.begin(), members.end(),
            [&](const auto& a, const auto& b) { return byName(a.first, b.first); });
  if (std::adjacent_find(members.begin(), members.end(), [&](const auto& a, const auto& b) {
        return sameName(a.first, b.first);
      }) != members.end()) {
    throw std::logic_error("a member written twice");
  }
  reordered_.clear();
  for (const auto& [from, to] : members) {
    if (!reordered_.empty()) reordered_ += ',';
    reordered_.append(text_, from, to - from);
  }
  text_.replace(regionStart, regionEnd - regionStart, reordered_);
}

}  // namespace server
