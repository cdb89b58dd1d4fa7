/*
 * Drives RouteMatcher through the app's route table. A parameterised table gives each path or app
 * URL together with the controller class it should resolve to, or none, and the parameters it
 * should yield. Separate tests cover registering one pattern twice, differently named placeholders
 * at one position, and a matcher built without a scheme. Every successful match's parameters also
 * hold the route itself and the controller class.
 */
#include "platform/RouteMatcher.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using platform::RouteMatcher;
using platform::RouteParameters;

// The app's own route table, a mix of exact and placeholder segments.
void addAppRoutes(RouteMatcher& router) {
  router.addRoute("/home", "QVHomeVC");
  router.addRoute("/song/", "QVSongListVC");
  router.addRoute("/song/:songId", "QVSongVC");
  router.addRoute("/user/:userId", "QVUserVC");
  router.addRoute("/user/:userId/edit", "QVUserEditVC");
  router.addRoute("/user/:userId/follower", "QVFollowerVC");
  // Registered after "/user/:userId", yet the table expects "/user/me" to resolve here, so an
  // exact segment is preferred over a placeholder whatever the order.
  router.addRoute("/user/me", "QVOwnVC");
  router.addRoute("/create.flow/lyric.edit/", "QVLyricEditVC");
}

// One row of the table. Its route doubles as the name printed for the case.
struct MatchCase {
  const char* route;
  const char* controllerClass;  // nullptr: no match
  RouteParameters extra;        // beside "route" and "controller_class"
};

// Without this overload gtest would print each row as raw bytes in failure output. This prints
// only the quoted route.
void PrintTo(const MatchCase& c, std::ostream* out) { *out << '"' << c.route << '"'; }

class RouteMatchTable : public testing::TestWithParam<MatchCase> {};

TEST_P(RouteMatchTable, MatchesAndFillsParameters) {
  RouteMatcher router("tunora");
  addAppRoutes(router);
  const MatchCase& c = GetParam();

  const auto match = router.match(QString::fromUtf8(c.route));

  // A null class means the route must not match. The streamed message dereferences the match only
  // on failure, that is, only when a match is present.
  if (c.controllerClass == nullptr) {
    EXPECT_FALSE(match.has_value()) << "matched " << match->controllerClass.toStdString();
    return;
  }
  ASSERT_TRUE(match.has_value());
  EXPECT_EQ(match->controllerClass, QString::fromUtf8(c.controllerClass));
  // The expected map is the row's extras plus "route", the whole input string including any query,
  // and "controller_class". For "/song/42?a=1&b=x%20y&flag" that gives songId 42, a 1, b left
  // percent-encoded as "x%20y", and flag with an empty value.
  RouteParameters expected = c.extra;
  expected.insert("route", QString::fromUtf8(c.route));
  expected.insert("controller_class", QString::fromUtf8(c.controllerClass));
  EXPECT_EQ(match->parameters, expected);
}

// Trailing slashes are ignored and query parameters join the map undecoded. Extra segments, a bare
// prefix of a route, the empty string, https URLs and other schemes all give no match.
INSTANTIATE_TEST_SUITE_P(
    Routes, RouteMatchTable,
    testing::Values(
        MatchCase{"/home", "QVHomeVC", {}}, MatchCase{"/home/", "QVHomeVC", {}},
        MatchCase{"/song/42", "QVSongVC", {{"songId", "42"}}},
        MatchCase{"/song/42/", "QVSongVC", {{"songId", "42"}}}, MatchCase{"/song/", "QVSongListVC", {}},
        MatchCase{"/song/42/?isCreate=1", "QVSongVC", {{"songId", "42"}, {"isCreate", "1"}}},
        MatchCase{"/song/42?a=1&b=x%20y&flag",
                  "QVSongVC",
                  {{"songId", "42"}, {"a", "1"}, {"b", "x%20y"}, {"flag", ""}}},
        MatchCase{"/user/7/", "QVUserVC", {{"userId", "7"}}},
        MatchCase{"/user/7/edit", "QVUserEditVC", {{"userId", "7"}}}, MatchCase{"/user/me", "QVOwnVC", {}},
        // The exact "me" branch has no "edit" below it: the placeholder branch completes the route.
        MatchCase{"/user/me/edit", "QVUserEditVC", {{"userId", "me"}}},
        MatchCase{"/create.flow/lyric.edit/?edit=1", "QVLyricEditVC", {{"edit", "1"}}},
        MatchCase{"tunora://song/9", "QVSongVC", {{"songId", "9"}}},
        MatchCase{"tunora://user/3/follower?x=1", "QVFollowerVC", {{"userId", "3"}, {"x", "1"}}},
        MatchCase{"/song/42/comments", nullptr, {}}, MatchCase{"/user", nullptr, {}},
        MatchCase{"/mine", nullptr, {}}, MatchCase{"", nullptr, {}},
        MatchCase{"https://example.com/song/1", nullptr, {}},
        MatchCase{"wx1234://oauth?code=1", nullptr, {}}));

// "/home" and "/home/" count as one pattern, so the second registration replaces the first
// controller class.
TEST(RouteMatcher, LaterRegistrationOfAPatternWins) {
  RouteMatcher router;
  router.addRoute("/home", "First");
  router.addRoute("/home/", "Second");
  const auto match = router.match("/home");
  ASSERT_TRUE(match.has_value());
  EXPECT_EQ(match->controllerClass, "Second");
}

// Both placeholders sit in the second segment, yet each route reports its value under its own
// name, so no name from one route leaks into the other.
TEST(RouteMatcher, PlaceholdersWithDifferentNamesAtOnePositionKeepTheirOwnNames) {
  RouteMatcher router;
  router.addRoute("/tune/:tuneId", "QVTuneVC");
  router.addRoute("/tune/:id/songs", "QVTuneSongsVC");

  const auto tune = router.match("/tune/5");
  const auto songs = router.match("/tune/6/songs");
  ASSERT_TRUE(tune && songs);
  EXPECT_EQ(tune->parameters.value("tuneId"), "5");
  EXPECT_FALSE(tune->parameters.contains("id"));
  EXPECT_EQ(songs->parameters.value("id"), "6");
  EXPECT_FALSE(songs->parameters.contains("tuneId"));
}

TEST(RouteMatcher, WithoutSchemeAnAppUrlIsNotStripped) {
  RouteMatcher router;
  router.addRoute("/song/:songId", "QVSongVC");
  EXPECT_FALSE(router.match("tunora://song/9").has_value());
}

}  // namespace
