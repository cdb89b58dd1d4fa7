#pragma once

#include <nlohmann/json_fwd.hpp>

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// Writes JSON text straight into a string, byte for byte as nlohmann::json's
// dump() writes the same values (no spaces, object members sorted by name,
// the same string escaping and number formatting), without building a tree.
// Members may be written in any order: an object is put in order when it
// closes.
class JsonWriter {
 public:
  JsonWriter& beginObject();
  JsonWriter& endObject();
  JsonWriter& beginArray();
  JsonWriter& endArray();

  // The name of the next member of the open object. Names are our own
  // identifiers; one that would need escaping is refused.
  JsonWriter& key(std::string_view name);

  JsonWriter& value(std::string_view text);
  JsonWriter& value(const char* text) { return value(std::string_view(text)); }
  JsonWriter& value(double number);
  JsonWriter& value(std::same_as<bool> auto flag) { return literal(flag ? "true" : "false"); }
  template <std::integral Number>
  requires(!std::same_as<Number, bool>) JsonWriter& value(Number number) {
    return integer(static_cast<int64_t>(number));
  }
  // A value already written as JSON text.
  JsonWriter& raw(std::string_view json) { return literal(json); }

  JsonWriter& member(std::string_view name, const auto& value) { return key(name).value(value); }

  const std::string& text() const { return text_; }
  std::string take() { return std::move(text_); }

 private:
  struct Open {
    bool isObject;
    bool empty = true;
    size_t firstMember;  // index into members_
  };
  // A member of an open object: where it starts (at its name's quote).
  struct Member {
    size_t start;
    size_t nameLength;
  };

  JsonWriter& literal(std::string_view text);
  JsonWriter& integer(int64_t number);
  // Writes the comma before an array's next element.
  void beforeValue();
  void putMembersInOrder(size_t firstMember);
  std::string_view nameOf(const Member& member) const;

  std::string text_;
  std::vector<Open> open_;
  std::vector<Member> members_;
  std::string reordered_;
  bool afterKey_ = false;
};

// `text` as a JSON string (quotes included), as dump() writes it.
void appendJsonString(std::string& out, std::string_view text);

// `value` as dump() writes it, a stray byte in a text replaced by U+FFFD
// rather than failing the answer.
std::string dumpJson(const nlohmann::json& value);

}  // namespace server
