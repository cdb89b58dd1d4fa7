/*
 * Tests the routing helpers pushViewControllerWithRoute, presentViewControllerWithRoute,
 * navigationToRoute and navigationBack, starting from a window whose root is a portrait stack.
 * SetUp registers the test routes and installs a recording opener as the shared one, so web
 * addresses sent outside are captured instead of opened; TearDown puts a system opener back.
 * Pushes animate, so tests call settle before counting screens, and the closing of a presented
 * stack is awaited with waitForNoPresentation.
 */
#include "RoutingTestScreens.h"
#include "UiTestHelpers.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "screens/QVPortraitNavigationController.h"
#include "screens/QVRouting.h"

#include <gtest/gtest.h>

namespace {

using platform::ui::NavigationController;
using platform::ui::ScreenController;
using tunora::test::RecordingUrlOpener;
using tunora::test::routeOf;

// A window whose root is a portrait stack with one plain first screen.
class RoutingTest : public testing::Test {
 protected:
  void SetUp() override {
    tunora::test::registerTestRoutes();
    opener_ = RecordingUrlOpener::install();
    main_ = new QVPortraitNavigationController(new tunora::test::RoutedScreen);
    window_.setRootScreen(main_);
    window_.makeKeyAndVisible();
  }
  // Restores a system opener so the recording one does not carry over into other tests.
  void TearDown() override { platform::UrlOpener::setShared(std::make_shared<platform::SystemUrlOpener>()); }

  // Lets running transitions end.
  static void settle(NavigationController* stack) {
    // Polls until the stack has no transition running.
    ASSERT_TRUE(tunora::test::waitUntil([&] { return !stack->isTransitioning(); }));
  }
  ScreenController* presented() const { return main_->presentedScreen(); }
  [[nodiscard]] bool waitForNoPresentation() const {
    return tunora::test::waitUntil([&] { return presented() == nullptr; });
  }
  // Only a left item named "backButton" counts; any other left item reads as no back button.
  static QWidget* backButtonOf(ScreenController* screen) {
    QWidget* item = screen->navigationItem().leftItem();
    return item != nullptr && item->objectName() == "backButton" ? item : nullptr;
  }

  platform::ui::Window window_;
  QVPortraitNavigationController* main_ = nullptr;
  std::shared_ptr<RecordingUrlOpener> opener_;
};

TEST_F(RoutingTest, PushOpensTheMatchingScreenWithItsParametersAndABackButtonThatPops) {
  // The path value and the query both reach the screen's route parameters, along with
  // controller_class naming the matched screen class.
  pushViewControllerWithRoute(*main_, "/user/12?from=home");
  settle(main_);

  ASSERT_EQ(main_->screens().size(), 2);
  auto* user = dynamic_cast<QVBaseVC*>(main_->topScreen());
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->routeParameters().value("userId"), "12");
  EXPECT_EQ(user->routeParameters().value("from"), "home");
  EXPECT_EQ(user->routeParameters().value("controller_class"), "QVUserVC");

  QWidget* back = backButtonOf(user);
  ASSERT_NE(back, nullptr);
  // Clicking the back button must pop the pushed screen.
  tunora::test::click(back);
  settle(main_);
  EXPECT_EQ(main_->screens().size(), 1);
}

TEST_F(RoutingTest, PushOfAWebAddressOpensItOutsideAndOfAnUnknownRouteDoesNothing) {
  struct Case {
    const char* route;
    bool opensOutside;
  };
  // Only http and https addresses are opened outside; other schemes, unknown paths and the empty
  // route do nothing, and no case pushes a screen.
  const Case cases[] = {
      {"https://example.com/event?id=3", true},
      {"http://example.com/", true},
      {"/no/such/screen", false},
      {"ftp://example.com/file", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // Counted per case, since the opener keeps records across the loop.
    const qsizetype openedBefore = opener_->opened().size();
    pushViewControllerWithRoute(*main_, c.route);
    settle(main_);
    EXPECT_EQ(main_->screens().size(), 1) << c.route;
    EXPECT_EQ(opener_->opened().size() - openedBefore, c.opensOutside ? 1 : 0) << c.route;
    if (c.opensOutside) {
      EXPECT_EQ(opener_->opened().last(), QUrl(c.route));
    }
  }
}

TEST_F(RoutingTest, PushWithASongOpensOnlyTheSongPage) {
  auto song = std::make_shared<QVSongModel>();
  song->_id = "s1";

  // When a song is given, every route except the song's path is ignored, even a known one such as
  // /user/3.
  pushViewControllerWithRoute(*main_, "/user/3", song);
  pushViewControllerWithRoute(*main_, "/no/such/screen", song);
  settle(main_);
  EXPECT_EQ(main_->screens().size(), 1);

  pushViewControllerWithRoute(*main_, "/song/s1", song);
  settle(main_);
  ASSERT_EQ(main_->screens().size(), 2);
  // The song page must hold the very same shared song object that was passed in.
  auto* page = dynamic_cast<tunora::test::RoutedSongScreen*>(main_->topScreen());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->song(), song);
  EXPECT_NE(backButtonOf(page), nullptr);
}

TEST_F(RoutingTest, BackOnTheMainStacksSecondScreenPopsAndOnItsOnlyScreenDoesNothing) {
  pushViewControllerWithRoute(*main_, "/user/1");
  settle(main_);
  navigationBack(*main_);
  settle(main_);
  EXPECT_EQ(main_->screens().size(), 1);

  // Back on a stack with a single screen does nothing, and the window's root stays the same.
  navigationBack(*main_);
  settle(main_);
  EXPECT_EQ(main_->screens().size(), 1);
  EXPECT_EQ(window_.rootScreen(), main_);
}

TEST_F(RoutingTest, PresentPutsTheScreenAloneInANewStackWhoseBackButtonClosesIt) {
  // Presenting wraps the login screen alone in a new portrait stack and keeps the whole route,
  // query included.
  presentViewControllerWithRoute(*main_->topScreen(), "/login?next=/user/1");

  auto* modal = qobject_cast<NavigationController*>(presented());
  ASSERT_NE(modal, nullptr);
  EXPECT_NE(dynamic_cast<QVPortraitNavigationController*>(modal), nullptr);
  ASSERT_EQ(modal->screens().size(), 1);
  EXPECT_EQ(routeOf(modal->topScreen()), "/login?next=/user/1");

  QWidget* back = backButtonOf(modal->topScreen());
  ASSERT_NE(back, nullptr);
  // The button can be clicked only once it shows, after the presentation's transition.
  ASSERT_TRUE(tunora::test::waitUntil([&] { return back->isVisible(); }));
  tunora::test::click(back);
  EXPECT_TRUE(waitForNoPresentation());
  EXPECT_EQ(main_->screens().size(), 1);
}

TEST_F(RoutingTest, BackOnAPresentedStacksSecondScreenPopsWithinIt) {
  presentViewControllerWithRoute(*main_, "/login");
  auto* modal = qobject_cast<NavigationController*>(presented());
  ASSERT_NE(modal, nullptr);
  // The presented stack now holds two screens: the first back pops inside it and keeps it
  // presented, and the second, with one screen left, closes it.
  pushViewControllerWithRoute(*modal, "/user/4");
  settle(modal);

  navigationBack(*modal);
  settle(modal);
  EXPECT_EQ(presented(), modal);
  EXPECT_EQ(modal->screens().size(), 1);

  navigationBack(*modal);
  EXPECT_TRUE(waitForNoPresentation());
}

TEST_F(RoutingTest, PresentOfAWebAddressOrUnknownRoutePresentsNothing) {
  // Presenting never opens a web address outside, unlike pushing.
  for (const char* route : {"https://example.com/", "/no/such/screen"}) {
    presentViewControllerWithRoute(*main_, route);
    EXPECT_EQ(presented(), nullptr) << route;
  }
  EXPECT_TRUE(opener_->opened().isEmpty());
}

TEST_F(RoutingTest, NavigationToRoutePushesOnAStackAndPresentsFromALooseScreen) {
  // A stack itself pushes.
  navigationToRoute(*main_, "/user/1");
  settle(main_);
  EXPECT_EQ(main_->screens().size(), 2);

  // A screen in a stack has its stack push.
  navigationToRoute(*main_->topScreen(), "/user/2");
  settle(main_);
  ASSERT_EQ(main_->screens().size(), 3);
  EXPECT_EQ(routeOf(main_->topScreen()), "/user/2");

  // A screen in no stack presents.
  auto* loose = new tunora::test::RoutedScreen;
  platform::ui::Window other;
  other.setRootScreen(loose);
  other.makeKeyAndVisible();
  navigationToRoute(*loose, "/notification");
  auto* modal = qobject_cast<NavigationController*>(loose->presentedScreen());
  ASSERT_NE(modal, nullptr);
  EXPECT_EQ(routeOf(modal->topScreen()), "/notification");

  // A web address from a loose screen presents nothing and opens nothing.
  auto* secondLoose = new tunora::test::RoutedScreen;
  // This window is never made visible; a web address from its screen still presents nothing and
  // opens nothing.
  platform::ui::Window third;
  third.setRootScreen(secondLoose);
  navigationToRoute(*secondLoose, "https://example.com/");
  EXPECT_EQ(secondLoose->presentedScreen(), nullptr);
  EXPECT_TRUE(opener_->opened().isEmpty());
}

}  // namespace
