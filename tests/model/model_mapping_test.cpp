/*
 * Tests the JSON mapping shared by the model classes. QVModelFromJSON reads each field by name
 * from an object, refusing the whole model when any member cannot be used. toJSON writes every
 * field back, and isEqual, hash, archive and unarchive follow the same fields. ModelFieldsTest
 * runs one set of checks over every listed class, using a sample in which each field differs from
 * its default. Conversion tests fix the rule for each field kind, and further tests cover the
 * number-text readers, the backing-track name rule, and a locally declared model holding a list of
 * models.
 */
#include "model/QVBannerModel.h"
#include "model/QVDeviceModel.h"
#include "model/QVEventModel.h"
#include "model/QVFileModel.h"
#include "model/QVLyricModel.h"
#include "model/QVNumberText.h"
#include "model/QVSingerModel.h"
#include "model/QVSongModel.h"
#include "model/QVSuccessModel.h"
#include "model/QVTuneModel.h"
#include "model/QVUserModel.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <limits>

using nlohmann::json;

namespace {

// The largest quint64 cannot pass through a signed type or a double unchanged, so using it in a
// sample shows counters keep the full unsigned range.
constexpr quint64 kMaxCounter = std::numeric_limits<quint64>::max();

// Samples with every field set to a value other than its default, so that a
// misspelt or missing field shows up as a difference.
json fileJSON(const std::string& id) {
  return {{"_id", id},           {"url", "http://files.test/" + id},
          {"status", 1},         {"hostname", "host"},
          {"name", id + ".png"}, {"path", "/p/" + id},
          {"size", 2048},        {"createTime", 1600000000.25},
          {"isGif", true}};
}

json userJSON(const std::string& id) {
  return {{"isNew", true},
          {"_id", id},
          {"nickname", "小明"},
          {"intro", "hello"},
          {"status", 2},
          {"gender", 1},
          {"avatar", fileJSON("avatar")},
          {"background", fileJSON("background")},
          {"songCount", 3},
          {"createTime", 1500000000.5},
          {"updateTime", 1500000001.5},
          {"followerCount", kMaxCounter},
          {"followeeCount", 5},
          {"hasFollowed", true},
          {"token", "session-token"},
          {"expire", 1700000000.0},
          {"noticeCount", 6}};
}

// The tags array mixes a text and a number, since arrays are kept as they came.
json singerJSON() {
  return {{"_id", "singer"},         {"name", "洛天"},
          {"intro", "a voice"},      {"status", 1},
          {"avatar", fileJSON("a")}, {"background", fileJSON("b")},
          {"sound", fileJSON("s")},  {"sample", fileJSON("m")},
          {"tags", {"pop", 2}},      {"type", 4},
          {"songCount", 9},          {"createTime", 1.5},
          {"updateTime", 2.5},       {"isPlaying", true}};
}

// The tune nests a whole user as owner, so a user is also mapped at depth.
json tuneJSON() {
  return {{"_id", "tune"},
          {"cover", fileJSON("c")},
          {"name", "月光"},
          {"originalSinger", "someone"},
          {"status", 1},
          {"notes", fileJSON("n")},
          {"bgm", fileJSON("bgm")},
          {"difficulty", 3},
          {"lrc", "[0 1 0 1]月"},
          {"mv", fileJSON("mv")},
          {"ownerType", 2},
          {"owner", userJSON("owner")},
          {"tags", json::array()},
          {"songCount", 12},
          {"createTime", 3.0},
          {"updateTime", 4.0}};
}

// The song nests singer, tune and user models, so its sample reaches models three levels down.
// tagNames is the one list of texts.
json songJSON() {
  return {{"_id", "song"},
          {"name", "title"},
          {"intro", "about"},
          {"hasVoted", true},
          {"voteCount", 7},
          {"status", 1},
          {"playCount", 100},
          {"bulletCount", 8},
          {"cover", fileJSON("cover")},
          {"audio", fileJSON("audio")},
          {"video", fileJSON("video")},
          {"lrc", "[0 1 0 1]月"},
          {"tags", {{{"k", 1}}}},
          {"singer", singerJSON()},
          {"tune", tuneJSON()},
          {"owner", userJSON("author")},
          {"createTime", 5.0},
          {"updateTime", 6.0},
          {"tagNames", {"a", "b"}}};
}

json eventJSON() {
  return {{"_id", "event"},
          {"name", "campaign"},
          {"intro", "write"},
          {"status", 1},
          {"cover", fileJSON("cover")},
          {"ownerType", 2},
          {"ownerId", "o"},
          {"songCount", 30},
          {"createTime", 7.0},
          {"updateTime", 8.0}};
}

// fromJSON and unarchive hide the concrete class behind QVBaseModel, so one parametrised suite can
// run on every model. className must equal what className() reports.
struct ModelCase {
  std::string className;
  std::function<std::shared_ptr<QVBaseModel>(const json&)> fromJSON;
  std::function<std::shared_ptr<QVBaseModel>(const QByteArray&)> unarchive;
  json sample;
  // Users compare by `_id` only; every other model compares all fields.
  bool comparesAllFields = true;
};

void PrintTo(const ModelCase& param, std::ostream* out) { *out << param.className; }

template <class T>
ModelCase modelCase(json sample, bool comparesAllFields = true) {
  return {
      T::kClassName,
      [](const json& object) -> std::shared_ptr<QVBaseModel> { return QVModelFromJSON<T>(object); },
      [](const QByteArray& data) -> std::shared_ptr<QVBaseModel> { return QVBaseModel::unarchive<T>(data); },
      std::move(sample), comparesAllFields};
}

// Banner, success and device models have only the members given in their short samples.
std::vector<ModelCase> modelCases() {
  return {modelCase<QVFileModel>(fileJSON("file")),
          modelCase<QVUserModel>(userJSON("user"), false),
          modelCase<QVSongModel>(songJSON()),
          modelCase<QVTuneModel>(tuneJSON()),
          modelCase<QVSingerModel>(singerJSON()),
          modelCase<QVEventModel>(eventJSON()),
          modelCase<QVBannerModel>({{"imageUrl", "http://img.test/1.jpg"}, {"link", "/song/1"}}),
          modelCase<QVSuccessModel>({{"success", true}}),
          modelCase<QVDeviceModel>({{"token", "push-token"}})};
}

// A different value of the same kind.
json altered(const json& value) {
  // Each change keeps the JSON kind, so the altered sample still maps and only equality can tell
  // it apart.
  switch (value.type()) {
    case json::value_t::string:
      return value.get<std::string>() + "x";
    case json::value_t::boolean:
      return !value.get<bool>();
    case json::value_t::number_unsigned:
      // Subtracting rather than adding keeps kMaxCounter from wrapping.
      return value.get<quint64>() - 1;
    case json::value_t::number_integer:
      return value.get<qint64>() + 1;
    case json::value_t::number_float:
      return value.get<double>() + 1;
    case json::value_t::array: {
      json array = value;
      array.push_back("extra");
      return array;
    }
    // Objects in the samples are nested models, and each sample object has an _id, so changing it
    // alters the nested model.
    case json::value_t::object: {
      json object = value;
      object["_id"] = object["_id"].get<std::string>() + "x";
      return object;
    }
    default:
      ADD_FAILURE() << "no alteration for " << value.dump();
      return value;
  }
}

// What an absent member writes back: null for texts, models and arrays.
json absentValue(const json& sample) {
  // Floats are tested before is_number because is_number is also true for them.
  if (sample.is_boolean()) return false;
  if (sample.is_number_float()) return 0.0;
  if (sample.is_number()) return 0;
  return nullptr;
}

class ModelFieldsTest : public ::testing::TestWithParam<ModelCase> {};

// Exact equality with the sample means every key is read and written under the same name, with no
// extra keys.
TEST_P(ModelFieldsTest, ReadsEveryFieldAndWritesItBackUnderItsName) {
  const auto model = GetParam().fromJSON(GetParam().sample);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->className().toStdString(), GetParam().className);
  EXPECT_EQ(model->toJSON(), GetParam().sample);
}

// Even an empty object maps, and every sample key is then written with its default value.
TEST_P(ModelFieldsTest, AbsentMembersLeaveDefaultsAndWriteAsNullOrZero) {
  const auto model = GetParam().fromJSON(json::object());
  ASSERT_NE(model, nullptr);
  const json written = model->toJSON();
  for (const auto& [key, sample] : GetParam().sample.items()) {
    ASSERT_TRUE(written.contains(key)) << key;
    EXPECT_EQ(written[key], absentValue(sample)) << key;
  }
  EXPECT_EQ(written.size(), GetParam().sample.size());
}

// A member set to null must give the same model as one left out.
TEST_P(ModelFieldsTest, NullMembersCountAsAbsent) {
  json withNulls = json::object();
  for (const auto& [key, sample] : GetParam().sample.items()) withNulls[key] = nullptr;
  const auto model = GetParam().fromJSON(withNulls);
  ASSERT_NE(model, nullptr);
  EXPECT_TRUE(model->isEqual(*GetParam().fromJSON(json::object())));
}

TEST_P(ModelFieldsTest, UnknownMembersAreIgnored) {
  json sample = GetParam().sample;
  sample["notAField"] = {{"anything", {1, 2}}};
  const auto model = GetParam().fromJSON(sample);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->toJSON(), GetParam().sample);
}

// Any one unusable member makes fromJSON return null, never a partly filled model.
TEST_P(ModelFieldsTest, OneUnusableMemberYieldsNoModel) {
  for (const auto& [key, sample] : GetParam().sample.items()) {
    json broken = GetParam().sample;
    // An object fits no scalar or array field; a nested model refuses a number.
    broken[key] = sample.is_object() ? json(5) : json::object({{"x", 1}});
    EXPECT_EQ(GetParam().fromJSON(broken), nullptr) << key;
  }
}

// Only a JSON object maps, so an array holding a valid sample, a text, a number and null are all
// refused.
TEST_P(ModelFieldsTest, NonObjectsYieldNoModel) {
  for (const json& value : {json::array({GetParam().sample}), json("text"), json(1), json()}) {
    EXPECT_EQ(GetParam().fromJSON(value), nullptr) << value.dump();
  }
}

// Hashes are compared only when the models are equal, since unequal models may still share a hash.
TEST_P(ModelFieldsTest, EqualityAndHashFollowTheFields) {
  const auto model = GetParam().fromJSON(GetParam().sample);
  const auto same = GetParam().fromJSON(GetParam().sample);
  ASSERT_TRUE(model && same);
  EXPECT_TRUE(model->isEqual(*model));
  EXPECT_TRUE(model->isEqual(*same));
  EXPECT_EQ(model->hash(), same->hash());

  for (const auto& [key, sample] : GetParam().sample.items()) {
    json changed = GetParam().sample;
    changed[key] = altered(sample);
    const auto other = GetParam().fromJSON(changed);
    ASSERT_NE(other, nullptr) << key;
    // For a user, an altered nickname still compares equal, while an altered _id does not. For any
    // other class, every altered key breaks equality.
    const bool expectEqual = !GetParam().comparesAllFields && key != "_id";
    EXPECT_EQ(model->isEqual(*other), expectEqual) << key;
    EXPECT_EQ(other->isEqual(*model), expectEqual) << key;
    if (expectEqual) {
      EXPECT_EQ(model->hash(), other->hash()) << key;
    }
  }
}

// Restoring must rebuild both a full sample and a model with all defaults.
TEST_P(ModelFieldsTest, ArchiveKeepsTheWholeModel) {
  const auto model = GetParam().fromJSON(GetParam().sample);
  ASSERT_NE(model, nullptr);
  const auto restored = GetParam().unarchive(model->archive());
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->toJSON(), GetParam().sample);
  EXPECT_TRUE(restored->isEqual(*model));

  const auto empty = GetParam().fromJSON(json::object());
  const auto restoredEmpty = GetParam().unarchive(empty->archive());
  ASSERT_NE(restoredEmpty, nullptr);
  EXPECT_EQ(restoredEmpty->toJSON(), empty->toJSON());
}

// The last input names the right class but carries nothing else, and it must still be refused like
// the base model's archive, half an archive and empty bytes.
TEST_P(ModelFieldsTest, UnarchiveRefusesOtherClassesAndDamage) {
  const QByteArray otherClass = QVBaseModel().archive();
  const QByteArray archived = GetParam().fromJSON(GetParam().sample)->archive();
  for (const QByteArray& data : {otherClass, archived.left(archived.size() / 2), QByteArray(),
                                 QByteArray(R"({"class":")") + GetParam().className.c_str() + R"("})"}) {
    EXPECT_EQ(GetParam().unarchive(data), nullptr) << data.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Models, ModelFieldsTest, ::testing::ValuesIn(modelCases()),
                         [](const auto& info) { return info.param.className; });

// All four models carry the same _id, yet only a model compared with itself is equal.
TEST(ModelEquality, ModelsOfDifferentClassesAreNeverEqual) {
  const json idOnly = {{"_id", "same"}};
  const std::vector<std::shared_ptr<QVBaseModel>> models = {
      QVModelFromJSON<QVFileModel>(idOnly), QVModelFromJSON<QVUserModel>(idOnly),
      QVModelFromJSON<QVEventModel>(idOnly), QVModelFromJSON<QVSingerModel>(idOnly)};
  for (std::size_t a = 0; a < models.size(); ++a) {
    for (std::size_t b = 0; b < models.size(); ++b) {
      EXPECT_EQ(models[a]->isEqual(*models[b]), a == b) << a << " vs " << b;
    }
  }
}

// [1, 2] against [1.0, 2u], and 0.0 against -0.0, compare equal, so the hash must not depend on
// how a number is stored.
TEST(ModelEquality, ValuesThatCompareEqualHashAlike) {
  const auto integerTags = QVModelFromJSON<QVSingerModel>({{"tags", {1, 2}}, {"createTime", 0.0}});
  const auto floatTags = QVModelFromJSON<QVSingerModel>({{"tags", {1.0, 2u}}, {"createTime", -0.0}});
  ASSERT_TRUE(integerTags && floatTags);
  EXPECT_TRUE(integerTags->isEqual(*floatTags));
  EXPECT_EQ(integerTags->hash(), floatTags->hash());
}

// A user without an _id differs from one whose _id is an empty text, so absent and empty are kept
// apart.
TEST(ModelEquality, UsersWithoutIdsAreEqualOnlyToUsersWithoutIds) {
  const auto anonymous = QVModelFromJSON<QVUserModel>({{"nickname", "a"}});
  const auto otherAnonymous = QVModelFromJSON<QVUserModel>({{"nickname", "b"}});
  const auto emptyId = QVModelFromJSON<QVUserModel>({{"_id", ""}});
  EXPECT_TRUE(anonymous->isEqual(*otherAnonymous));
  EXPECT_FALSE(anonymous->isEqual(*emptyId));
}

// One member to map. expected is the value toJSON writes for it.
struct ConversionCase {
  const char* name;
  const char* field;
  json value;
  std::optional<json> expected;  // nullopt: the object yields no model
};

void PrintTo(const ConversionCase& param, std::ostream* out) { *out << param.name; }

class FieldConversionTest : public ::testing::TestWithParam<ConversionCase> {};

// Builds a model from an object holding only this member, then checks refusal or the value written
// back.
template <class Model>
void expectConversion(const ConversionCase& param) {
  const auto model = QVModelFromJSON<Model>({{param.field, param.value}});
  if (!param.expected) {
    EXPECT_EQ(model, nullptr);
    return;
  }
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->toJSON()[param.field], *param.expected);
}

TEST_P(FieldConversionTest, MapsOrRefusesTheMember) {
  // QVSingerModel holds every field kind but the list of texts: text,
  // counter, time, flag, model, array.
  expectConversion<QVSingerModel>(GetParam());
}

// A nested model is written whole with its defaults, so the expected value is a default file's
// JSON with only _id set.
json avatarWithId(const char* id) {
  json file = QVFileModel().toJSON();
  file["_id"] = id;
  return file;
}

// Texts take numbers as decimal text, where 3.0 gives "3.0", and refuse flags, arrays and objects.
// Counters read the numeric prefix of a text, so "  42 songs" gives 42 and letters give 0. They
// truncate 3.9 to 3, read true as 1, and clamp overflowing text to the largest qint64. They refuse
// any negative, even -0.5, but accept -0.0. Times read text prefixes including exponents, and
// flags are true for a non-zero number or numeric text. Arrays are kept as they are, and a nested
// model converts its own members.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FieldConversionTest,
    ::testing::Values(
        ConversionCase{"TextKeepsText", "name", "洛天", json("洛天")},
        ConversionCase{"TextKeepsEmptyText", "name", "", json("")},
        ConversionCase{"TextFromInteger", "name", 5, json("5")},
        ConversionCase{"TextFromNegativeInteger", "name", -12, json("-12")},
        ConversionCase{"TextFromLargestUnsigned", "name", kMaxCounter, json("18446744073709551615")},
        ConversionCase{"TextFromFraction", "name", 1.5, json("1.5")},
        ConversionCase{"TextFromWholeFloat", "name", 3.0, json("3.0")},
        ConversionCase{"TextRefusesFlag", "name", true, std::nullopt},
        ConversionCase{"TextRefusesArray", "name", json::array(), std::nullopt},
        ConversionCase{"TextRefusesObject", "name", json::object(), std::nullopt},
        ConversionCase{"CounterFromNumber", "songCount", 12, json(12u)},
        ConversionCase{"CounterFromNumericText", "songCount", "12", json(12u)},
        ConversionCase{"CounterFromLetters", "songCount", "abc", json(0u)},
        ConversionCase{"CounterFromTextPrefix", "songCount", "  42 songs", json(42u)},
        ConversionCase{"CounterRefusesNegativeText", "songCount", "-1", std::nullopt},
        ConversionCase{"CounterRefusesNegativeNumber", "songCount", -5, std::nullopt},
        ConversionCase{"CounterRefusesNegativeFraction", "songCount", -0.5, std::nullopt},
        ConversionCase{"CounterRefusesHugeNegativeFraction", "songCount", -1e308, std::nullopt},
        ConversionCase{"CounterFromNegativeZero", "songCount", -0.0, json(0u)},
        ConversionCase{"CounterFromLargestUnsigned", "songCount", kMaxCounter, json(kMaxCounter)},
        ConversionCase{"CounterFromOverflowingText", "songCount", "99999999999999999999",
                       json(quint64{std::numeric_limits<qint64>::max()})},
        ConversionCase{"CounterTruncatesFraction", "songCount", 3.9, json(3u)},
        ConversionCase{"CounterFromFlag", "songCount", true, json(1u)},
        ConversionCase{"CounterRefusesObject", "songCount", json::object(), std::nullopt},
        ConversionCase{"CounterRefusesArray", "songCount", json::array({1}), std::nullopt},
        ConversionCase{"TimeFromNumber", "createTime", 1.5, json(1.5)},
        ConversionCase{"TimeFromInteger", "createTime", 7, json(7.0)},
        ConversionCase{"TimeFromText", "createTime", "1.5", json(1.5)},
        ConversionCase{"TimeFromExponentText", "createTime", " 2e3x", json(2000.0)},
        ConversionCase{"TimeFromLetters", "createTime", "abc", json(0.0)},
        ConversionCase{"TimeRefusesObject", "createTime", json::object(), std::nullopt},
        ConversionCase{"FlagFromFlag", "isPlaying", true, json(true)},
        ConversionCase{"FlagFromOne", "isPlaying", 1, json(true)},
        ConversionCase{"FlagFromZero", "isPlaying", 0, json(false)},
        ConversionCase{"FlagFromNumericText", "isPlaying", "1", json(true)},
        ConversionCase{"FlagFromZeroText", "isPlaying", "0", json(false)},
        ConversionCase{"FlagFromLetters", "isPlaying", "yes", json(false)},
        ConversionCase{"FlagRefusesArray", "isPlaying", json::array(), std::nullopt},
        ConversionCase{"ArrayKeptAsItCame", "tags", json::array({1, "a", nullptr, {{"k", 1}}}),
                       json::array({1, "a", nullptr, {{"k", 1}}})},
        ConversionCase{"ArrayRefusesText", "tags", "pop", std::nullopt},
        ConversionCase{"ArrayRefusesObject", "tags", json::object(), std::nullopt},
        ConversionCase{"ModelFromObject", "avatar", {{"_id", "a"}}, avatarWithId("a")},
        ConversionCase{"ModelRefusesText", "avatar", "a", std::nullopt},
        ConversionCase{"ModelRefusesArray", "avatar", json::array({{{"_id", "a"}}}), std::nullopt},
        ConversionCase{"ModelRefusesObjectItCannotMap", "avatar", {{"_id", true}}, std::nullopt},
        ConversionCase{"ModelWithNumberForText", "avatar", {{"_id", 5}}, avatarWithId("5")},
        ConversionCase{"NullIsAbsent", "name", nullptr, json()}),
    [](const auto& info) { return std::string(info.param.name); });

class TextListConversionTest : public ::testing::TestWithParam<ConversionCase> {};

// tagNames lives on QVSongModel, the class holding the list-of-texts kind.
TEST_P(TextListConversionTest, MapsOrRefusesTheMember) { expectConversion<QVSongModel>(GetParam()); }

// Numbers become text and null elements are left out. A flag, object or nested array in any
// position refuses the whole model, as does a plain text in place of the list.
INSTANTIATE_TEST_SUITE_P(
    TagNames, TextListConversionTest,
    ::testing::Values(
        ConversionCase{"TextsInOrder", "tagNames", json::array({"古风", "a", "古风"}),
                       json::array({"古风", "a", "古风"})},
        ConversionCase{"Empty", "tagNames", json::array(), json::array()},
        ConversionCase{"NumbersAsText", "tagNames", json::array({7, 1.5, "x"}),
                       json::array({"7", "1.5", "x"})},
        ConversionCase{"NullElementsLeftOut", "tagNames", json::array({nullptr, "a", nullptr}),
                       json::array({"a"})},
        ConversionCase{"RefusesFlagElement", "tagNames", json::array({"a", true}), std::nullopt},
        ConversionCase{"RefusesObjectElement", "tagNames", json::array({"a", {{"name", "b"}}}), std::nullopt},
        ConversionCase{"RefusesNestedArray", "tagNames", json::array({json::array({"a"})}), std::nullopt},
        ConversionCase{"RefusesText", "tagNames", "a", std::nullopt},
        ConversionCase{"AbsentWritesNull", "tagNames", nullptr, json()}),
    [](const auto& info) { return std::string(info.param.name); });

// Because nulls are dropped, [a, null, b] equals [a, b], while order still counts. An empty list
// differs from an absent one in both equality and hash.
TEST(ModelEquality, TagNamesCompareAndHashByTheirTextsInOrder) {
  const auto ab = QVModelFromJSON<QVSongModel>({{"tagNames", json::array({"a", "b"})}});
  const auto sameAb = QVModelFromJSON<QVSongModel>({{"tagNames", json::array({"a", nullptr, "b"})}});
  const auto ba = QVModelFromJSON<QVSongModel>({{"tagNames", json::array({"b", "a"})}});
  const auto empty = QVModelFromJSON<QVSongModel>({{"tagNames", json::array()}});
  const auto absent = QVModelFromJSON<QVSongModel>(json::object());
  ASSERT_TRUE(ab && sameAb && ba && empty && absent);
  EXPECT_TRUE(ab->isEqual(*sameAb));
  EXPECT_EQ(ab->hash(), sameAb->hash());
  EXPECT_FALSE(ab->isEqual(*ba));
  EXPECT_FALSE(empty->isEqual(*absent)) << "an empty list is not a missing one";
  EXPECT_NE(empty->hash(), absent->hash());
}

// The path song → tune → owner → avatar → size puts a counter four models deep, where "2048" is
// still read as 2048 and an array still refuses the whole song.
TEST(ModelFromJSON, NestedModelsFollowTheirOwnRuleAtEveryDepth) {
  json song = songJSON();
  song["tune"]["owner"]["avatar"]["size"] = "2048";
  const auto model = QVModelFromJSON<QVSongModel>(song);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->tune->owner->avatar->size, 2048u);

  song["tune"]["owner"]["avatar"]["size"] = json::array();
  EXPECT_EQ(QVModelFromJSON<QVSongModel>(song), nullptr);
}

struct NumberTextCase {
  const char* text;
  qint64 integer;
  double number;
};

void PrintTo(const NumberTextCase& param, std::ostream* out) { *out << '"' << param.text << '"'; }

class NumberTextTest : public ::testing::TestWithParam<NumberTextCase> {};

// The unsigned expectation is the signed one cast to quint64, so "-3" must give 2^64 - 3 from
// unsignedLongLongValue.
TEST_P(NumberTextTest, ReadsTheLongestNumericPrefix) {
  const QString text = QString::fromUtf8(GetParam().text);
  EXPECT_EQ(longLongValue(text), GetParam().integer);
  EXPECT_EQ(unsignedLongLongValue(text), static_cast<quint64>(GetParam().integer));
  EXPECT_DOUBLE_EQ(doubleValue(text), GetParam().number);
}

// Leading blanks and a sign are allowed, but "- 1" reads 0. The integer readers stop at '.', so
// "1.5" gives 1 and "-.25e2" gives 0 while doubleValue gives -25. "1,5" stops at the comma. The
// fullwidth digit reads 0, and out-of-range integers clamp to the qint64 limits.
INSTANTIATE_TEST_SUITE_P(
    Texts, NumberTextTest,
    ::testing::Values(
        NumberTextCase{"12", 12, 12}, NumberTextCase{"", 0, 0}, NumberTextCase{"abc", 0, 0},
        NumberTextCase{"  \t7", 7, 7}, NumberTextCase{"+3", 3, 3}, NumberTextCase{"-3", -3, -3},
        NumberTextCase{"1.5", 1, 1.5}, NumberTextCase{".5", 0, 0.5}, NumberTextCase{"-.25e2", 0, -25},
        NumberTextCase{"1e", 1, 1}, NumberTextCase{"12abc", 12, 12}, NumberTextCase{"1,5", 1, 1},
        NumberTextCase{"- 1", 0, 0}, NumberTextCase{"０", 0, 0},
        NumberTextCase{"9223372036854775807", std::numeric_limits<qint64>::max(), 9223372036854775807.0},
        NumberTextCase{"-9223372036854775808", std::numeric_limits<qint64>::min(), -9223372036854775808.0},
        NumberTextCase{"-99999999999999999999", std::numeric_limits<qint64>::min(), -1e20}));

// An exponent beyond the double range gives infinity, but the word "inf" is not read as a number.
TEST(NumberText, OverflowingNumbersReadAsInfinity) {
  EXPECT_EQ(doubleValue(u"1e999"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(doubleValue(u"-1e999"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(doubleValue(u"inf"), 0);
}

struct BackingTrackCase {
  std::optional<QString> name;
  std::optional<QString> expected;
};

void PrintTo(const BackingTrackCase& param, std::ostream* out) {
  *out << (param.name ? '"' + param.name->toStdString() + '"' : std::string("no name"));
}

class BackingTrackNameTest : public ::testing::TestWithParam<BackingTrackCase> {};

// After setBgm and bgm(), the same file object carries the new name, so the rule changes the
// caller's file in place.
TEST_P(BackingTrackNameTest, NamesWithoutExtensionGetMp3AndKeepIt) {
  QVTuneModel tune;
  auto file = std::make_shared<QVFileModel>();
  file->name = GetParam().name;
  tune.setBgm(file);
  ASSERT_EQ(tune.bgm(), file);
  EXPECT_EQ(tune.bgm()->name, GetParam().expected);
  EXPECT_EQ(file->name, GetParam().expected);
}

// ".mp3" is added when the name has no extension: "abc." becomes "abc..mp3" and an empty name
// becomes ".mp3". A name already holding a dot-separated ending is kept, and a missing name stays
// missing.
INSTANTIATE_TEST_SUITE_P(
    Names, BackingTrackNameTest,
    ::testing::Values(BackingTrackCase{"abc", "abc.mp3"}, BackingTrackCase{"abc.m4a", "abc.m4a"},
                      BackingTrackCase{"abc.", "abc..mp3"}, BackingTrackCase{"a.b.wav", "a.b.wav"},
                      BackingTrackCase{"", ".mp3"}, BackingTrackCase{std::nullopt, std::nullopt}));

// A tune read from JSON gets the same name rule, and a default tune has no backing file at all.
TEST(BackingTrackName, ReadFromJSONAndNoFileYieldsNoFile) {
  const auto tune = QVModelFromJSON<QVTuneModel>({{"bgm", {{"name", "abc"}}}});
  ASSERT_NE(tune, nullptr);
  EXPECT_EQ(tune->bgm()->name, QString("abc.mp3"));
  EXPECT_EQ(QVTuneModel().bgm(), nullptr);
}

// A model of the app's own that keeps other models in a list, the way a
// saved draft keeps its lyric lines.
class LyricSheet : public QVModel<LyricSheet> {
 public:
  // Name that className() reports and that unarchive checks for this class.
  static constexpr const char* kClassName = "LyricSheet";
  std::optional<QString> name;
  std::vector<std::shared_ptr<QVLyricModel>> lines;
  std::shared_ptr<QVTuneModel> tune;

  // The name–member pairs listed here are all the class declares. The tests below rely on them for
  // mapping, equality, hash and archive of a text, a list of lyric models and a nested tune.
  static constexpr auto fields() {
    return std::make_tuple(QVField{"name", &LyricSheet::name}, QVField{"lines", &LyricSheet::lines},
                           QVField{"tune", &LyricSheet::tune});
  }
};

// Two lines with different lyric, position and time, plus the full tune sample, so every member
// differs from its default.
LyricSheet sheetOfTwoLines() {
  LyricSheet sheet;
  sheet.name = u"草稿"_qs;
  for (int i = 0; i < 2; ++i) {
    auto line = std::make_shared<QVLyricModel>();
    line->lyric = QString(u"春眠%1"_qs).arg(i);
    line->draft = u"处处闻"_qs;
    line->startPosition = static_cast<quint64>(i * 3);
    line->startTime = i * 1.5;
    sheet.lines.push_back(line);
  }
  sheet.tune = QVModelFromJSON<QVTuneModel>(tuneJSON());
  return sheet;
}

// Besides the whole JSON, a field of the second line is checked directly, so the restored list
// holds models in their original order.
TEST(ModelList, ArchiveKeepsEveryModelOfTheList) {
  const LyricSheet sheet = sheetOfTwoLines();
  const auto restored = QVBaseModel::unarchive<LyricSheet>(sheet.archive());
  ASSERT_NE(restored, nullptr);
  ASSERT_EQ(restored->lines.size(), 2u);
  EXPECT_EQ(restored->lines[1]->draft, QString(u"处处闻"_qs));
  EXPECT_EQ(restored->lines[1]->startTime, 1.5);
  EXPECT_EQ(restored->toJSON(), sheet.toJSON());
  EXPECT_TRUE(restored->isEqual(sheet));
  EXPECT_EQ(restored->hash(), sheet.hash());
}

// Swapping the two lines or dropping one breaks equality, while two default sheets with empty
// lists are equal.
TEST(ModelList, OrderAndLengthOfTheListCount) {
  const LyricSheet sheet = sheetOfTwoLines();
  LyricSheet reversed = sheet;
  std::swap(reversed.lines[0], reversed.lines[1]);
  LyricSheet shorter = sheet;
  shorter.lines.pop_back();
  EXPECT_FALSE(sheet.isEqual(reversed));
  EXPECT_FALSE(sheet.isEqual(shorter));
  EXPECT_TRUE(LyricSheet().isEqual(LyricSheet()));
}

// The list is refused when it is not an array, when an element is not an object, or when an
// element cannot be mapped. An empty array maps to an empty list.
TEST(ModelList, ListThatCannotBeReadYieldsNoModel) {
  for (const json& lines :
       {json("text"), json::object(), json::array({{{"lyric", "a"}}, 5}), json::array({{{"lyric", true}}})}) {
    EXPECT_EQ(QVModelFromJSON<LyricSheet>({{"lines", lines}}), nullptr) << lines.dump();
  }
  const auto empty = QVModelFromJSON<LyricSheet>({{"lines", json::array()}});
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->lines.empty());
}

}  // namespace
