// Answers written as JSON text: the same bytes as nlohmann's dump() of the
// same values, and read back by the app's parser as they were.

#include "server/JsonWriter.h"

#include "network/QVAPIAnswer.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>

namespace tunora::test {
namespace {

using nlohmann::json;
using server::JsonWriter;

// The reference output: compact (indent -1), UTF-8 left as raw bytes rather than escaped, and
// invalid UTF-8 replaced with U+FFFD instead of throwing. The writer must match this byte for
// byte.
std::string dumped(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// Wraps any value as {"value": ...}, so each kind is checked inside an object, as the answers
// carry it.
std::string writtenMember(const auto& value) {
  JsonWriter out;
  out.beginObject().member("value", value).endObject();
  return out.take();
}

struct AwkwardText {
  const char* name;
  std::string text;
  bool wellFormed = true;  // valid UTF-8, so it reads back unchanged
};

// Makes gtest print the case's name instead of a byte dump of the struct in messages.
void PrintTo(const AwkwardText& param, std::ostream* out) { *out << param.name; }

class JsonWriterText : public ::testing::TestWithParam<AwkwardText> {};

TEST_P(JsonWriterText, IsWrittenAsDumpWritesItAndReadsBackUnchanged) {
  const AwkwardText& param = GetParam();
  const std::string written = writtenMember(param.text);
  // Byte equality with dump() is required for every case, including ill-formed ones, where both
  // sides must make the same replacements.
  EXPECT_EQ(written, dumped(json{{"value", param.text}}));
  const auto decoded = QVAPIAnswer::decode(QByteArray::fromStdString(written));
  ASSERT_TRUE(decoded) << written;
  const auto text = (*decoded)["value"].get<std::string>();
  // Ill-formed texts are only checked for a U+FFFD (bytes EF BF BD) somewhere in the text read
  // back, since the exact result depends on how the bad bytes were replaced.
  if (param.wellFormed) {
    EXPECT_EQ(text, param.text);
  } else {
    EXPECT_NE(text.find("\xef\xbf\xbd"), std::string::npos) << "a stray byte becomes U+FFFD";
  }
}

// "other_controls" gives its length explicitly because it contains a NUL. "delete_kept" splits its
// literal so "\x7f" is not read together with "b" as a longer hex escape. The last six cases each
// break UTF-8 in a different way. The final lambda names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Texts, JsonWriterText,
    ::testing::Values(
        AwkwardText{"empty", ""}, AwkwardText{"plain", "Hello, song01"}, AwkwardText{"quotes", R"(say "hi")"},
        AwkwardText{"backslashes", R"(C:\dir\ \u0041 \\)"}, AwkwardText{"named_controls", "\b\f\n\r\t"},
        AwkwardText{"other_controls", std::string("\x00\x01\x1f|\x0b", 5)},
        AwkwardText{"delete_kept",
                    "a\x7f"
                    "b"},
        AwkwardText{"lyric_lines", "[1 4.5 0 6]啊\n[5.5 8 0 6]海"}, AwkwardText{"two_byte", "café"},
        AwkwardText{"chinese", "用星野的声音唱爱的回声。"}, AwkwardText{"four_byte", "🎤 sing 𝄞"},
        AwkwardText{"last_code_point", "\xf4\x8f\xbf\xbf"}, AwkwardText{"markup", "</script><b>&amp;"},
        AwkwardText{"stray_continuation", "a\x80z", false}, AwkwardText{"cut_short", "ab\xe4\xb8", false},
        AwkwardText{"overlong", "\xc0\xaf", false}, AwkwardText{"surrogate", "\xed\xa0\x80", false},
        AwkwardText{"past_last_code_point", "\xf4\x90\x80\x80", false},
        AwkwardText{"invalid_byte", "x\xffy", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonWriter, NumbersAreFormattedAsDumpFormatsThem) {
  const double doubles[] = {0.0,
                            -0.0,
                            1.0,
                            0.1,
                            1797333493.3176816,
                            1780536400.0,
                            1e21,
                            1e-7,
                            -2.5e-8,
                            123456789012345678.0,
                            std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::denorm_min()};
  // Each double, including negative zero, exponent forms and the extremes of the type, must come
  // out exactly as dump() formats it.
  for (const double number : doubles)
    EXPECT_EQ(writtenMember(number), dumped(json{{"value", number}})) << number;
  // NaN and infinity have no JSON form, so the expected text is a literal null rather than a
  // dump() result.
  for (const double notFinite : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(writtenMember(notFinite), R"({"value":null})");
  }
  const int64_t integers[] = {
      0, 1, -1, 500, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
  for (const int64_t number : integers)
    EXPECT_EQ(writtenMember(number), dumped(json{{"value", number}})) << number;
  EXPECT_EQ(writtenMember(true), R"({"value":true})");
  EXPECT_EQ(writtenMember(false), R"({"value":false})");
}

// Names sort by byte value, so "Upper" comes before "_id", which comes before the lowercase names.
// The outer object must come out as Upper, _id, createTime, owner, status, tagNames, while array
// elements such as "z", "a" keep their order.
TEST(JsonWriter, MembersComeOutSortedByNameAtEveryDepth) {
  JsonWriter out;
  out.beginArray().beginObject().member("status", 1).member("_id", "s1");
  out.key("owner").beginObject().member("songCount", 3).member("avatar", "a").member("_id", "u1").endObject();
  out.key("tagNames").beginArray().value("z").value("a").endArray();
  // key(...).value(...) is used where member(...) would do, so the writer's two ways of naming a
  // member are both checked.
  out.key("createTime").value(1.5).member("Upper", "before lower case").endObject();
  out.beginObject().endObject().beginObject().member("b", 2).member("a", 1).endObject().endArray();
  const json expected = json::array({{{"status", 1},
                                      {"_id", "s1"},
                                      {"owner", {{"songCount", 3}, {"avatar", "a"}, {"_id", "u1"}}},
                                      {"tagNames", {"z", "a"}},
                                      {"createTime", 1.5},
                                      {"Upper", "before lower case"}},
                                     json::object(),
                                     {{"b", 2}, {"a", 1}}});
  EXPECT_EQ(out.text(), dumped(expected));
}

TEST(JsonWriter, RefusesTextThatWouldNotBeJson) {
  // Each misuse must throw std::logic_error at some point during its lambda. A repeated name must
  // be caught even when the names arrive already in order, and a name needing escapes is refused
  // rather than escaped.
  const std::pair<const char*, std::function<void(JsonWriter&)>> misuses[] = {
      {"member written twice",
       [](JsonWriter& w) { w.beginObject().member("a", 1).member("b", 2).member("a", 3).endObject(); }},
      {"twice, already in order",
       [](JsonWriter& w) { w.beginObject().member("a", 1).member("a", 2).endObject(); }},
      {"value without a name", [](JsonWriter& w) { w.beginObject().value(1); }},
      {"name in an array", [](JsonWriter& w) { w.beginArray().key("a"); }},
      {"name needing escapes", [](JsonWriter& w) { w.beginObject().key("a\"b"); }},
      {"closing the wrong kind", [](JsonWriter& w) { w.beginArray().endObject(); }},
      {"closing after a name", [](JsonWriter& w) { w.beginObject().key("a").endObject(); }},
      {"two values at the top", [](JsonWriter& w) { w.value(1).value(2); }},
  };
  for (const auto& [name, misuse] : misuses) {
    JsonWriter out;
    // A fresh writer for each case, so a throw leaves nothing behind for the next one.
    EXPECT_THROW(misuse(out), std::logic_error) << name;
  }
}

}  // namespace
}  // namespace tunora::test
