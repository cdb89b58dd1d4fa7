/*
 * Starts the app's delegate against a loopback API and checks that its first and only screen is
 * the home page, which fills with the songs the server returns. It also checks that, once
 * installed, Qt's built-in dialog texts come out in Chinese.
 */
#include "LoopbackApiServer.h"
#include "UiTestHelpers.h"
#include "UseLoopbackApi.h"
#include "app/AppSetup.h"
#include "app/QVAppDelegate.h"
#include "listening/QVHomeVC.h"
#include "screens/QVPortraitNavigationController.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace {

using tunora::test::ApiReply;

TEST(FirstScreenTest, TheAppStartsIntoTheHomePageWithItsSongs) {
  tunora::test::LoopbackApiServer server;
  tunora::test::UseLoopbackApi api(server);
  // The server answers the song list with exactly one song, so the home page's section 1 should
  // end with one item.
  server.reply("GET", "song", ApiReply::envelope(nlohmann::json::array({{{"_id", "s1"}, {"name", "晴天"}}})));
  AppSetup::configureApplication();

  QVAppDelegate delegate;
  // The home screen is already the stack's single screen once the delegate is constructed. Its
  // songs are awaited only after the launch call below.
  auto* home = dynamic_cast<QVHomeVC*>(delegate.navigationController()->topScreen());
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(delegate.navigationController()->screens().size(), 1);
  EXPECT_EQ(home->routeParameters().value("route"), "/home");

  delegate.applicationDidFinishLaunching();
  EXPECT_TRUE(
      tunora::test::waitUntil([&] { return home->collectionView()->numberOfItemsInSection(1) == 1; }));
}

// Qt's own dialogs (the picture picker's file dialog, standard buttons)
// speak Chinese like the rest of the app.
TEST(FirstScreenTest, QtsOwnTextsAreInChinese) {
  AppSetup::configureApplication();
  ASSERT_TRUE(AppSetup::installQtTranslations());
  for (const auto& [context, text] :
       {std::pair{"QFileDialog", "Look in:"}, std::pair{"QFileDialog", "File &name:"},
        std::pair{"QPlatformTheme", "Cancel"}}) {
    const QString shown = QCoreApplication::translate(context, text);
    EXPECT_NE(shown, QString::fromLatin1(text)) << context << " " << text;
    // A translated text must contain at least one character at or above U+4E00, the start of the
    // CJK Unified Ideographs block, and not merely differ from the English source.
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](QChar c) { return c.unicode() >= 0x4E00; }))
        << shown.toStdString();
  }
}

}  // namespace
