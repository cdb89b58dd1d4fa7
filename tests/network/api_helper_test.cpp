/*
 * Tests QVAPIHelper's percent-escaping, query-string building, MD5 and request-signing headers.
 * The signing fixture installs an in-memory credential store and fixed API settings (key, secret,
 * version) in SetUp. TearDown removes any signed-in user and the settings, so each test starts
 * signed out. Header tests check names, order and values, recomputing each token here from the
 * same secret and the timestamp header the request actually carries.
 */
#include "model/QVUserModel.h"
#include "network/QVAPIHelper.h"
#include "network/QVAPISettings.h"
#include "platform/CredentialStore.h"
#include "platform/DeviceInfo.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>

#include <gtest/gtest.h>

namespace {

struct EscapeCase {
  const char* name;
  QString text;
  QString escaped;
};

class EncodeUrlTest : public ::testing::TestWithParam<EscapeCase> {};

// Escaping works on the UTF-8 bytes of the text. Every byte outside letters, digits and -._~
// becomes %XX in upper-case hex, so each Chinese character here turns into three escapes.
TEST_P(EncodeUrlTest, EscapesEveryByteOutsideTheUnreservedSet) {
  EXPECT_EQ(QVAPIHelper::encodeUrl(GetParam().text), GetParam().escaped);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EncodeUrlTest,
    ::testing::Values(EscapeCase{"Unreserved", "AZaz09-._~", "AZaz09-._~"}, EscapeCase{"Empty", "", ""},
                      EscapeCase{"Space", "a b", "a%20b"},
                      EscapeCase{"Reserved", "!*'();:@&=+$,/?%#[]",
                                 "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
                      EscapeCase{"ChineseAsUtf8", QStringLiteral("中文"), "%E4%B8%AD%E6%96%87"},
                      EscapeCase{"UpperCaseHex", QStringLiteral("é\n"), "%C3%A9%0A"}),
    [](const auto& info) { return std::string(info.param.name); });

// Parameters, whether to filter, and the exact query text expected.
struct QueryCase {
  const char* name;
  QVAPIParams params;
  bool filter;
  QString query;
};

class BuildQueryStringTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(BuildQueryStringTest, WritesSortedEscapedPairs) {
  EXPECT_EQ(QVAPIHelper::buildQueryString(GetParam().params, GetParam().filter), GetParam().query);
}

// Pairs are sorted by key in byte order, so upper case comes before '_', which comes before lower
// case. Only the exact key "api" is left out; "ap" and "apk" stay. A list writes one pair per
// element in sorted order, and an empty list writes nothing. With filter on, "[]" is stripped from
// keys and list values go unescaped ("a/", "b c"), while plain values are still escaped ("x y"
// becomes "x%20y").
INSTANTIATE_TEST_SUITE_P(
    Params, BuildQueryStringTest,
    ::testing::Values(
        QueryCase{"Empty", {}, false, ""},
        QueryCase{"SortedByKey",
                  {{"b", QString("2")}, {"a", QString("1")}, {"c", QString("3")}},
                  false,
                  "a=1&b=2&c=3"},
        QueryCase{"UpperCaseThenUnderscoreThenLowerCase",
                  {{"b", QString("3")}, {"_", QString("2")}, {"B", QString("1")}},
                  false,
                  "B=1&_=2&b=3"},
        QueryCase{"LeavesOutApi",
                  {{"api", QString("x")}, {"apk", QString("y")}, {"ap", QString("z")}},
                  false,
                  "ap=z&apk=y"},
        QueryCase{"EscapesKeysAndValues", {{"q w", QString("a b&c=d")}}, false, "q%20w=a%20b%26c%3Dd"},
        QueryCase{"ListWritesOnePairPerSortedElement",
                  {{"ids[]", QStringList{"b", "a"}}, {"k", QString("v")}},
                  false,
                  "ids%5B%5D=a&ids%5B%5D=b&k=v"},
        QueryCase{"EmptyListWritesNothing",
                  {{"a", QString("1")}, {"ids[]", QStringList{}}, {"z", QString("2")}},
                  false,
                  "a=1&z=2"},
        QueryCase{"OnlyAnEmptyList", {{"ids[]", QStringList{}}}, false, ""},
        QueryCase{"BracketsAloneAreAList", {{"[]", QStringList{"x"}}}, false, "%5B%5D=x"},
        QueryCase{"FilterStripsBracketsAndLeavesListValuesAsTheyAre",
                  {{"ids[]", QStringList{"b c", "a/"}}, {"q", QString("x y")}},
                  true,
                  "ids=a/&ids=b c&q=x%20y"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Md5Test, IsLowerCaseHexOfTheUtf8Text) {
  // Known MD5 digests of "abc" and of the empty text, in lower-case hex.
  EXPECT_EQ(QVAPIHelper::md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(QVAPIHelper::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
}

class SignedHeadersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh in-memory store per test keeps a user saved by signIn from carrying into another
    // test.
    platform::CredentialStore::setShared(std::make_shared<platform::InMemoryCredentialStore>());
    QVAPISettings::replaceCurrent(QVAPISettings{"http://127.0.0.1:1/api/", "hdrkey01", kSecret, "7.1.0"});
  }
  void TearDown() override {
    QVUserModel::removeCurrentUser();
    QVAPISettings::replaceCurrent(std::nullopt);
    // Runs events queued by the removal before the next test starts.
    QCoreApplication::processEvents();
  }

  static QString md5(const QString& text) {
    // Computed here, not by QVAPIHelper, so expected tokens do not come from the code under test.
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex();
  }

  static void signIn(std::optional<QString> id, std::optional<QString> token) {
    // Either part may be left unset to model a partial sign-in.
    auto user = std::make_shared<QVUserModel>();
    user->_id = std::move(id);
    user->token = std::move(token);
    QVUserModel::saveCurrentUser(user);
  }

  static std::vector<QString> names(const QVHTTPRequest& request) {
    std::vector<QString> result;
    // Names are kept in the order they were added to the request.
    for (const auto& header : request.headers) result.push_back(header.first);
    return result;
  }

  // Tests check that this secret goes into tokens only hashed and never appears in a header.
  static inline const QString kSecret = "A1BA13C7DCAF8846544503BE9A28BE30";
};

TEST_F(SignedHeadersTest, SignsWithKeyVersionAndOneTimestampInOrder) {
  QVHTTPRequest request;
  // The clock is read before and after the call, so the single timestamp used in the token must
  // fall between the two readings.
  const qint64 before = QDateTime::currentSecsSinceEpoch();
  QVAPIHelper::addHeaderToRequest(request);
  const qint64 after = QDateTime::currentSecsSinceEpoch();

  EXPECT_EQ(names(request),
            (std::vector<QString>{"Api-Key", "App-Version", "Api-Device-Key", "Api-Token", "Api-Timestamp"}));
  const QString timestamp = *request.header("Api-Timestamp");
  EXPECT_GE(timestamp.toLongLong(), before);
  EXPECT_LE(timestamp.toLongLong(), after);
  EXPECT_EQ(request.header("Api-Key"), "hdrkey01");
  EXPECT_EQ(request.header("App-Version"), "7.1.0");
  EXPECT_EQ(request.header("Api-Device-Key"), platform::DeviceInfo::vendorIdentifier());
  // Api-Token is md5(secret + key + version + timestamp), built from the same timestamp the
  // request carries.
  EXPECT_EQ(request.header("Api-Token"), md5(kSecret + "hdrkey01" + "7.1.0" + timestamp));
  for (const auto& [name, value] : request.headers)
    EXPECT_FALSE(value.contains(kSecret)) << name.toStdString();
}

// Whether a user is saved, with which id and token, and whether the user headers should appear.
struct UserCase {
  const char* name;
  bool signedIn;
  std::optional<QString> id;
  std::optional<QString> token;
  bool userHeaders;
};

class UserHeadersTest : public SignedHeadersTest, public ::testing::WithParamInterface<UserCase> {};

TEST_P(UserHeadersTest, SignsTheUserOnlyWithBothIdAndToken) {
  if (GetParam().signedIn) signIn(GetParam().id, GetParam().token);
  QVHTTPRequest request;
  QVAPIHelper::addHeaderToRequest(request);

  const QString timestamp = *request.header("Api-Timestamp");
  EXPECT_EQ(request.header("Api-Token"), md5(kSecret + "hdrkey01" + "7.1.0" + timestamp));
  // Without both id and token, only the five base headers are written.
  if (!GetParam().userHeaders) {
    EXPECT_EQ(names(request).size(), 5u);
    EXPECT_FALSE(request.header("Api-User-Id"));
    EXPECT_FALSE(request.header("Api-User-Token"));
    return;
  }
  ASSERT_EQ(names(request).size(), 7u);
  // The user headers follow the five base headers, as the sixth and seventh.
  EXPECT_EQ(request.headers[5].first, "Api-User-Id");
  EXPECT_EQ(request.headers[6].first, "Api-User-Token");
  EXPECT_EQ(request.header("Api-User-Id"), *GetParam().id);
  // The user token is md5(secret + user id + device key + user token + timestamp).
  EXPECT_EQ(request.header("Api-User-Token"),
            md5(kSecret + *GetParam().id + platform::DeviceInfo::vendorIdentifier() + *GetParam().token +
                timestamp));
}

// Empty strings count as present: only an unset id or token stops the user headers.
INSTANTIATE_TEST_SUITE_P(Users, UserHeadersTest,
                         ::testing::Values(UserCase{"NoUser", false, std::nullopt, std::nullopt, false},
                                           UserCase{"TokenMissing", true, QString("u1"), std::nullopt, false},
                                           UserCase{"IdMissing", true, std::nullopt, QString("t1"), false},
                                           UserCase{"IdAndToken", true, QString("u1"), QString("t1"), true},
                                           UserCase{"EmptyIdAndTokenCountAsPresent", true, QString(""),
                                                    QString(""), true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
