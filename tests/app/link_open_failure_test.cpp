/*
 * Makes the desktop's URL opener fail and checks that a LinkOpenFailureAlert, with no call made on
 * it, presents an alert over the window's front screen that names the link.
 */
#include "MainQueue.h"
#include "OwnPath.h"
#include "app/LinkOpenFailureAlert.h"
#include "platform/UrlOpener.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ScreenController.h"
#include "platform/ui/Window.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using platform::ui::AlertController;
using tunora::test::waitUntil;

// The desktop's opener finds no browser: the person is told, with the address.
TEST(LinkOpenFailureAlert, ALinkNoBrowserTookIsShownWithItsAddress) {
  tunora::test::OwnPath path;
  // The opener placed on the path just exits with status 3, so opening any link fails.
  path.putOpener("exit 3\n");
  platform::ui::Window window;
  auto* front = new platform::ui::ScreenController;
  window.setRootScreen(front);
  window.makeKeyAndVisible();
  // Must stay alive until the open fails, because nothing in the test calls it directly.
  const LinkOpenFailureAlert alerts;
  const QUrl agreement(QStringLiteral("http://127.0.0.1:9/agreement.html"));

  platform::SystemUrlOpener().openUrl(agreement);

  // The alert is presented later, not during openUrl, so the test polls for it.
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<AlertController*>(front->presentedScreen()) != nullptr; }));
  const auto* alert = qobject_cast<AlertController*>(front->presentedScreen());
  EXPECT_EQ(alert->title(), LinkOpenFailureAlert::kTitle);
  EXPECT_TRUE(alert->message().contains(agreement.toString())) << alert->message().toStdString();
  ASSERT_EQ(alert->actions().size(), 1U);
}

}  // namespace
