#include "LoopbackApiServer.h"
#include "UiTestHelpers.h"
#include "UseLoopbackApi.h"
#include "app/AppSetup.h"
#include "app/QVAppDelegate.h"
#include "listening/QVHomeVC.h"
#include "ui/QVPortraitNavigationController.h"

#include <gtest/gtest.h>

namespace {

using tunora::test::ApiReply;

TEST(FirstScreenTest, TheAppStartsIntoTheHomePageWithItsSongs) {
  tunora::test::LoopbackApiServer server;
  tunora::test::UseLoopbackApi api(server);
  server.reply("GET", "song", ApiReply::envelope(nlohmann::json::array({{{"_id", "s1"}, {"name", "晴天"}}})));
  AppSetup::configureApplication();

  QVAppDelegate delegate;
  auto* home = dynamic_cast<QVHomeVC*>(delegate.navigationController()->topScreen());
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(delegate.navigationController()->screens().size(), 1);
  EXPECT_EQ(home->routeParameters().value("route"), "/home");

  delegate.applicationDidFinishLaunching();
  EXPECT_TRUE(
      tunora::test::waitUntil([&] { return home->collectionView()->numberOfItemsInSection(1) == 1; }));
}

}  // namespace
