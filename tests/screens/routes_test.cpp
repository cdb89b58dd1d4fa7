/*
 * Checks the Routes builders against a RouteMatcher that has every route pattern registered, with
 * each pattern as its own controller name, so a match shows which pattern was chosen. Each case
 * fixes the exact text a builder produces, then checks that the text matches the expected pattern
 * and that a named placeholder or query value comes back. A final loop checks that patterns
 * without a ':' placeholder match their own text.
 */
#include "screens/Routes.h"
#include "platform/RouteMatcher.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One builder call: its result, the exact text it must equal, the pattern it must match, and one
// parameter name with the value the match must carry.
struct RouteCase {
  const char* name;
  QString built;
  QString expectedText;
  QString pattern;
  QString placeholder;
  QString value;
};

// Each builder's text as the screens send it today, and the pattern the
// router matches it to, with the placeholder's value handed to the screen.
TEST(Routes, EachBuilderWritesItsTextAndMatchesItsOwnPattern) {
  // The tag name is percent-encoded as UTF-8, with the space as %20 and & as %26, and the matched
  // parameter keeps that encoded form; query values such as isCreate and edit come back as
  // parameters.
  const std::vector<RouteCase> cases = {
      {"song", Routes::song("s1"), "/song/s1", Routes::kSong, "songId", "s1"},
      {"published song", Routes::publishedSong("s1"), "/song/s1/?isCreate=1", Routes::kSong, "isCreate", "1"},
      {"tag list", Routes::songList("流行 & 摇滚"),
       "/song/?tagName=%E6%B5%81%E8%A1%8C%20%26%20%E6%91%87%E6%BB%9A", Routes::kSongList, "tagName",
       "%E6%B5%81%E8%A1%8C%20%26%20%E6%91%87%E6%BB%9A"},
      {"tune", Routes::tune("t1"), "/tune/t1", Routes::kTune, "tuneId", "t1"},
      {"singer", Routes::singer("v1"), "/singer/v1", Routes::kSinger, "singerId", "v1"},
      {"user", Routes::user("u1"), "/user/u1", Routes::kUser, "userId", "u1"},
      {"profile completion", Routes::userEdit("u1"), "/user/u1/edit", Routes::kUserEdit, "userId", "u1"},
      {"followees", Routes::userFollowing("u1"), "/user/u1/following", Routes::kUserFollowing, "userId",
       "u1"},
      {"followers", Routes::userFollower("u1"), "/user/u1/follower", Routes::kUserFollower, "userId", "u1"},
      {"singer picker from the editor", Routes::singerSelectToEdit(), "/create.flow/singer.select/?edit=1",
       Routes::kSingerSelect, "edit", "1"},
  };
  const QString patterns[] = {
      Routes::kHome,         Routes::kSongList,   Routes::kSong,       Routes::kTune,
      Routes::kSinger,       Routes::kEvent,      Routes::kLogin,      Routes::kMine,
      Routes::kNotification, Routes::kUser,       Routes::kUserEdit,   Routes::kUserFollowing,
      Routes::kUserFollower, Routes::kTuneSelect, Routes::kTuneSearch, Routes::kSingerSelect,
      Routes::kLyricEdit,    Routes::kCoverAdd,   Routes::kSongSubmit};
  platform::RouteMatcher router;
  // Registering each pattern under itself as the controller class makes controllerClass equal to
  // the matched pattern.
  for (const QString& pattern : patterns) router.addRoute(pattern, pattern);

  for (const RouteCase& c : cases) {
    // Tags any failure in this loop with the case name.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.built, c.expectedText);
    const auto match = router.match(c.built);
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(match->controllerClass, c.pattern);
    EXPECT_EQ(match->parameters.value(c.placeholder), c.value);
  }
  // Patterns without placeholders are their own texts and open their screens.
  for (const QString& pattern : patterns) {
    // Patterns with a ':' segment need a value, which the builder cases above supply.
    if (pattern.contains(QLatin1Char(':'))) continue;
    SCOPED_TRACE(pattern.toStdString());
    const auto match = router.match(pattern);
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(match->controllerClass, pattern);
  }
}

}  // namespace
