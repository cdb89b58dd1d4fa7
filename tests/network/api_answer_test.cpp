/*
 * Tests how API answer bodies are decoded, read and mapped. QVAPIAnswer::decode takes raw body
 * bytes and returns JSON only for an object or array no deeper than kDeepestNesting, with null
 * object members removed. The decoded envelope is then read for its numeric code, its failure (a
 * QVAPIError) and its result member. QVResponseMapper::map turns a result into text, one model or
 * a list, going by a mapped class and a mapping type. Each parameterised suite names its cases
 * from the case's name field, so a failure reports which input broke.
 */
#include "model/QVBannerModel.h"
#include "model/QVUserModel.h"
#include "network/QVAPIAnswer.h"
#include "network/QVResponseMapper.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// Nulls are removed only where they are object members. Null array elements stay, but objects
// inside arrays still lose their null members, as "f" does inside the second element of "e".
TEST(RemoveNullsTest, DropsNullMembersAtEveryDepthButKeepsArrayElements) {
  const json answer = json::parse(R"({
    "a": null, "b": 1,
    "c": {"d": null, "e": [null, {"f": null, "g": "x"}, [null]]},
    "h": [null, 2]
  })");
  const json expected = json::parse(R"({
    "b": 1,
    "c": {"e": [null, {"g": "x"}, [null]]},
    "h": [null, 2]
  })");
  EXPECT_EQ(QVAPIAnswer::removeNulls(answer), expected);
}

// `levels` objects nested in each other, the innermost holding `inner`.
std::string nestedObjects(int levels, const std::string& inner = "1") {
  // All opening keys are written first and all closing braces last, so nestedObjects(2) gives
  // {"a":{"a":1}}, which is two levels deep.
  std::string text;
  for (int i = 0; i < levels; ++i) text += R"({"a":)";
  text += inner;
  text += std::string(static_cast<std::size_t>(levels), '}');
  return text;
}

// Empty arrays each hold the next one, so nestedArrays(3) gives [[[]]], three levels deep.
std::string nestedArrays(int levels) {
  return std::string(static_cast<std::size_t>(levels), '[') +
         std::string(static_cast<std::size_t>(levels), ']');
}

// The depth cases are built from the limit itself, so they follow any change to it: exactly
// kDeepest levels must decode and kDeepest + 1 must not.
constexpr int kDeepest = QVAPIAnswer::kDeepestNesting;

// One raw body and what decode should give for it; nullopt means the body is refused.
struct DecodeCase {
  const char* name;
  QByteArray body;
  std::optional<json> decoded;
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, AcceptsOnlyObjectsAndArraysOfBoundedDepth) {
  // Optionals compare equal only when both are empty or both hold equal JSON, so a refusal and an
  // accepted body can never be confused.
  EXPECT_EQ(QVAPIAnswer::decode(GetParam().body), GetParam().decoded);
}

// "Object" loses its null member on decode while "Array" keeps its null element. Valid JSON
// scalars such as 5 and "ok" are still refused. In "TooDeepBesideShallowMembers" the outer object
// (1) plus kDeepest - 1 nested objects plus one array makes kDeepest + 1 levels, so depth is
// counted along the deepest path whatever the shallow members beside it are. Sixty thousand levels
// must also come back as nullopt.
INSTANTIATE_TEST_SUITE_P(
    Bodies, DecodeTest,
    ::testing::Values(
        DecodeCase{"Object", R"({"code":0,"x":null})", json{{"code", 0}}},
        DecodeCase{"Array", "[1,null]", json::parse("[1,null]")}, DecodeCase{"Empty", "", std::nullopt},
        DecodeCase{"NotJson", "<html>busy</html>", std::nullopt},
        DecodeCase{"Truncated", R"({"code":0,"result":[1,)", std::nullopt},
        DecodeCase{"Number", "5", std::nullopt}, DecodeCase{"Text", R"("ok")", std::nullopt},
        DecodeCase{"ObjectsAsDeepAsAllowed", QByteArray::fromStdString(nestedObjects(kDeepest)),
                   json::parse(nestedObjects(kDeepest))},
        DecodeCase{"ArraysAsDeepAsAllowed", QByteArray::fromStdString(nestedArrays(kDeepest)),
                   json::parse(nestedArrays(kDeepest))},
        DecodeCase{"ObjectsOneLevelTooDeep", QByteArray::fromStdString(nestedObjects(kDeepest + 1)),
                   std::nullopt},
        DecodeCase{"ArraysOneLevelTooDeep", QByteArray::fromStdString(nestedArrays(kDeepest + 1)),
                   std::nullopt},
        DecodeCase{"TooDeepBesideShallowMembers",
                   QByteArray::fromStdString(R"({"code":0,"x":[1,2],"result":)" +
                                             nestedObjects(kDeepest - 1, nestedArrays(1)) + "}"),
                   std::nullopt},
        DecodeCase{"SixtyThousandLevels", QByteArray::fromStdString(nestedArrays(60000)), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// One decoded answer with the code and failure that should be read from it.
struct EnvelopeCase {
  const char* name;
  json answer;
  qint64 code;
  std::optional<QVAPIError> failure;
};

// A refusal that tells how long to wait.
QVAPIError waitingError(qint64 code, const QString& message, qint64 seconds) {
  // Only waitSeconds is set beyond make, matching the failure that a refusal carrying a numeric
  // result.seconds produces.
  QVAPIError error = QVAPIError::make(code, message);
  error.waitSeconds = seconds;
  return error;
}

class EnvelopeTest : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(EnvelopeTest, ReadsCodeAndFailure) {
  // Code and failure are read separately from the same answer, so each case checks that the two
  // agree.
  EXPECT_EQ(QVAPIAnswer::code(GetParam().answer), GetParam().code);
  EXPECT_EQ(QVAPIAnswer::failure(GetParam().answer), GetParam().failure);
}

// In these cases only codes 0 and 1 give no failure, and a missing, non-numeric or object code
// counts as 0. A text code is read from its leading digits after spaces ("  42abc" gives 42), and
// a fraction is truncated (1.9 gives 1). A missing message becomes the default text. A wait is set
// only for a positive number of seconds: "42" as text and 0 give none. An array answer has no
// envelope, so its code reads as 0.
INSTANTIATE_TEST_SUITE_P(
    Answers, EnvelopeTest,
    ::testing::Values(
        EnvelopeCase{"NoCode", {{"result", 1}}, 0, std::nullopt},
        EnvelopeCase{"CodeZero", {{"code", 0}}, 0, std::nullopt},
        EnvelopeCase{"CodeOne", {{"code", 1}, {"message", "ok"}}, 1, std::nullopt},
        EnvelopeCase{"TextCode", {{"code", "2"}, {"message", "taken"}}, 2, QVAPIError::make(2, "taken")},
        EnvelopeCase{"TextCodeWithSpacesAndTail",
                     {{"code", "  42abc"}, {"message", "m"}},
                     42,
                     QVAPIError::make(42, "m")},
        EnvelopeCase{"NonNumericTextCountsZero", {{"code", "abc"}}, 0, std::nullopt},
        EnvelopeCase{"NoMessage", {{"code", 3}}, 3, QVAPIError::make(3, QStringLiteral("未知错误"))},
        EnvelopeCase{"NegativeCode", {{"code", -5}, {"message", "gone"}}, -5, QVAPIError::make(-5, "gone")},
        EnvelopeCase{"FractionTruncates", {{"code", 1.9}}, 1, std::nullopt},
        EnvelopeCase{"ChineseMessage",
                     {{"code", 40001}, {"message", "验证码错误"}},
                     40001,
                     QVAPIError::make(40001, QStringLiteral("验证码错误"))},
        EnvelopeCase{"ObjectCodeCountsZero", {{"code", {{"x", 1}}}}, 0, std::nullopt},
        EnvelopeCase{"RefusalWithSecondsToWait",
                     {{"code", 429}, {"message", "稍后"}, {"result", {{"seconds", 42}}}},
                     429,
                     waitingError(429, QStringLiteral("稍后"), 42)},
        EnvelopeCase{"SecondsAsTextAreNotAWait",
                     {{"code", 429}, {"message", "m"}, {"result", {{"seconds", "42"}}}},
                     429,
                     QVAPIError::make(429, "m")},
        EnvelopeCase{"NoWaitOfZeroSeconds",
                     {{"code", 429}, {"message", "m"}, {"result", {{"seconds", 0}}}},
                     429,
                     QVAPIError::make(429, "m")},
        EnvelopeCase{"ArrayAnswerHasNoEnvelope", json::array({1, 2}), 0, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EnvelopeResultTest, IsTheResultMemberOrNullWhetherReadOrTaken) {
  // The result member of any JSON type is returned as it is. Without it, or for an array answer,
  // both calls give null.
  const std::vector<std::pair<json, json>> cases = {{{{"code", 0}, {"result", {1, 2}}}, json({1, 2})},
                                                    {{{"code", 0}, {"result", "t"}}, json("t")},
                                                    {{{"code", 0}}, json()},
                                                    {json::array({1}), json()}};
  for (const auto& [answer, expected] : cases) {
    EXPECT_EQ(QVAPIAnswer::result(answer), expected) << answer.dump();
    // takeResult gets a mutable copy, so `answer` stays whole for the failure message.
    json taken = answer;
    EXPECT_EQ(QVAPIAnswer::takeResult(taken), expected) << answer.dump();
  }
}

TEST(ErrorValueTest, CarriesDomainCodeAndDescription) {
  // The no-answer error carries domain "tunora", code -1 and its description as the only user-info
  // key.
  const QVAPIError error = QVAPIError::noAnswer();
  EXPECT_EQ(error.domain, "tunora");
  EXPECT_EQ(error.code, -1);
  EXPECT_EQ(error.userInfo.keys(), QStringList{"description"});
  EXPECT_EQ(error.description(), QStringLiteral("请检查网络连接"));
}

TEST(ErrorValueTest, ARefusalToWaitKeepsDescriptionAsItsOnlyUserInfo) {
  // The wait lives in its own field, waitSeconds, so a refusal to wait adds nothing to userInfo
  // beside the description.
  const auto error =
      QVAPIAnswer::failure({{"code", 429}, {"message", "稍后"}, {"result", {{"seconds", 42}}}});
  ASSERT_TRUE(error);
  EXPECT_EQ(error->userInfo.keys(), QStringList{"description"});
  EXPECT_EQ(error->waitSeconds, 42);
}

// What a mapped result should look like, in a form a table can hold.
struct Expected {
  // Shape chooses which accessor of the mapped response the test reads. None with no values is the
  // default, so `{}` in a case means "maps to nothing".
  enum Shape { None, Text, User, Users, Texts } shape = None;
  std::vector<QString> values;  // the text, or the users' ids, or the texts
};

// One result, the class and type to map it with, and the expected shape.
struct MappingCase {
  const char* name;
  json result;
  QVMappedClass mappedClass;
  QVMappingType type;
  Expected expected;
};

class MappingTest : public ::testing::TestWithParam<MappingCase> {};

std::vector<QString> idsOf(const std::vector<std::shared_ptr<QVUserModel>>& users) {
  std::vector<QString> ids;
  for (const auto& user : users) ids.push_back(user->_id.value_or("<none>"));
  return ids;
}

TEST_P(MappingTest, MapsTheResultByClassAndType) {
  const QVMappedResponse mapped =
      QVResponseMapper::map(GetParam().result, GetParam().mappedClass, GetParam().type);
  const Expected& expected = GetParam().expected;
  // Each shape checks the mapped response only through the accessor that shape calls for.
  switch (expected.shape) {
    case Expected::None:
      EXPECT_TRUE(mapped.isNone());
      break;
    case Expected::Text:
      EXPECT_EQ(mapped.text(), expected.values.at(0));
      break;
    case Expected::User:
      // Asserted first so a missing model ends the case before it is dereferenced.
      ASSERT_TRUE(mapped.object<QVUserModel>());
      EXPECT_EQ(mapped.object<QVUserModel>()->_id, expected.values.at(0));
      // object<T> is checked against its type: asking a user result for a banner model must give
      // nothing.
      EXPECT_FALSE(mapped.object<QVBannerModel>());
      break;
    case Expected::Users:
      ASSERT_TRUE(mapped.isArray());
      // The array size is compared as well as the ids, so extra elements cannot hide behind a
      // matching prefix.
      EXPECT_EQ(mapped.array().size(), expected.values.size());
      EXPECT_EQ(idsOf(mapped.objects<QVUserModel>()), expected.values);
      break;
    case Expected::Texts:
      ASSERT_TRUE(mapped.isArray());
      EXPECT_EQ(mapped.array().size(), expected.values.size());
      EXPECT_EQ(mapped.texts(), expected.values);
      break;
  }
}

const json kUser = {{"_id", "u1"}, {"nickname", "A"}};
const json kOtherUser = {{"_id", "u2"}};
// An object where the id text should be, so no user model can be made from it.
const json kBrokenUser = {{"_id", {{"not", "text"}}}};
// Ids and names sent as numbers stay in the list, as their text.
const json kNumberedUser = {{"_id", 42}, {"nickname", 7.5}};

// A text result passes through as text whatever the class and type. Numbers, flags and null give
// nothing, and objects and arrays need both a model class and the matching type. In an array,
// elements that are not objects or that make no model are dropped and order is kept: from [u2,
// null, 5, "s", broken, [u1], u1] only u2 and u1 remain, the nested array included among the
// dropped. The string class keeps only the text elements of an array and makes no model from an
// object.
INSTANTIATE_TEST_SUITE_P(
    Results, MappingTest,
    ::testing::Values(
        MappingCase{"TextPassesWithNoClass",
                    "tok",
                    QVMappedClass::none(),
                    QVMappingTypeObject,
                    {Expected::Text, {"tok"}}},
        MappingCase{"TextPassesWithModelClassAndArrayType",
                    "tok",
                    QVMappedClass::of<QVUserModel>(),
                    QVMappingTypeArray,
                    {Expected::Text, {"tok"}}},
        MappingCase{"NumberMapsToNothing", 5, QVMappedClass::of<QVUserModel>(), QVMappingTypeObject, {}},
        MappingCase{"FlagMapsToNothing", true, QVMappedClass::string(), QVMappingTypeObject, {}},
        MappingCase{
            "AbsentMapsToNothing", nullptr, QVMappedClass::of<QVUserModel>(), QVMappingTypeObject, {}},
        MappingCase{"ObjectWithoutClass", kUser, QVMappedClass::none(), QVMappingTypeObject, {}},
        MappingCase{"ArrayWithoutClass", json::array({kUser}), QVMappedClass::none(), QVMappingTypeArray, {}},
        MappingCase{"OneObject",
                    kUser,
                    QVMappedClass::of<QVUserModel>(),
                    QVMappingTypeObject,
                    {Expected::User, {"u1"}}},
        MappingCase{
            "ObjectThatMakesNoModel", kBrokenUser, QVMappedClass::of<QVUserModel>(), QVMappingTypeObject, {}},
        MappingCase{"ObjectAsArrayType", kUser, QVMappedClass::of<QVUserModel>(), QVMappingTypeArray, {}},
        MappingCase{"ArrayAsObjectType",
                    json::array({kUser}),
                    QVMappedClass::of<QVUserModel>(),
                    QVMappingTypeObject,
                    {}},
        MappingCase{"ArrayKeepsModelsInOrderAndDropsTheRest",
                    json::array({kOtherUser, nullptr, 5, "s", kBrokenUser, json::array({kUser}), kUser}),
                    QVMappedClass::of<QVUserModel>(),
                    QVMappingTypeArray,
                    {Expected::Users, {"u2", "u1"}}},
        MappingCase{"ArrayKeepsAnElementWithNumbersInTextFields",
                    json::array({kUser, kNumberedUser}),
                    QVMappedClass::of<QVUserModel>(),
                    QVMappingTypeArray,
                    {Expected::Users, {"u1", "42"}}},
        MappingCase{"EmptyArray",
                    json::array(),
                    QVMappedClass::of<QVUserModel>(),
                    QVMappingTypeArray,
                    {Expected::Users, {}}},
        MappingCase{"StringClassKeepsTexts",
                    json::array({"a", 1, kUser, "b"}),
                    QVMappedClass::string(),
                    QVMappingTypeArray,
                    {Expected::Texts, {"a", "b"}}},
        MappingCase{"StringClassMakesNoModel", kUser, QVMappedClass::string(), QVMappingTypeObject, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
