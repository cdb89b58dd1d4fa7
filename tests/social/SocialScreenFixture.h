#pragma once

// A phone window with a root screen, the API on loopback and an in-memory
// credential store, for tests of the social screens.

#include "LoopbackApiServer.h"
#include "ScreenWaits.h"
#include "UiTestHelpers.h"
#include "UseLoopbackApi.h"
#include "model/QVUserModel.h"
#include "platform/CredentialStore.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Window.h"
#include "screens/QVBaseVC.h"
#include "screens/QVPortraitNavigationController.h"
#include "screens/QVRouting.h"
#include "social/SocialRoutes.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace tunora::test {

class SocialScreenTest : public testing::Test {
 protected:
  SocialScreenTest() : useApi_(server) {
    registerSocialRoutes();
    root_ = new QVBaseVC;
    rootStack_ = new QVPortraitNavigationController(root_);
    window_.setRootScreen(rootStack_);
    window_.makeKeyAndVisible();
  }

  // Presents `route` in a stack of its own, as the sign-in gate does, and
  // returns that stack once it is shown; null (and a failure) when it is not.
  [[nodiscard]] platform::ui::NavigationController* present(const QString& route) {
    presentViewControllerWithRoute(*root_, route);
    auto* stack = qobject_cast<platform::ui::NavigationController*>(rootStack_->presentedScreen());
    if (stack == nullptr || !waitUntilAppeared(*stack)) {
      ADD_FAILURE() << route.toStdString() << " was not shown";
      return nullptr;
    }
    return stack;
  }
  // Whether nothing is presented over the root any more.
  [[nodiscard]] bool dismissed() {
    return waitUntil([this] { return rootStack_->presentedScreen() == nullptr; });
  }

  static QString overlayStatus() {
    auto* overlay = platform::ui::ProgressOverlay::current();
    return overlay != nullptr && platform::ui::ProgressOverlay::isShowing() ? overlay->status() : QString();
  }
  [[nodiscard]] static bool waitForOverlay(const QString& status) {
    return waitUntil([&] { return overlayStatus() == status; });
  }
  static void tapRightBarButton(platform::ui::ScreenController& screen) {
    click(screen.navigationItem().rightItem());
  }
  static void tapLeftBarButton(platform::ui::ScreenController& screen) {
    click(screen.navigationItem().leftItem());
  }

  // A signed-in user whose session ends in a day; the server knows it.
  std::shared_ptr<QVUserModel> signIn(const QString& id, bool isNew, const QString& token = "tok-1") {
    auto user = std::make_shared<QVUserModel>();
    user->_id = id;
    user->isNew = isNew;
    user->token = token;
    user->expire = static_cast<double>(QDateTime::currentSecsSinceEpoch() + 86400);
    QVUserModel::saveCurrentUser(user);
    server.addUser(id.toStdString(), token.toStdString());
    return user;
  }

  LoopbackApiServer server;
  platform::ui::Window window_;
  QVBaseVC* root_ = nullptr;
  platform::ui::NavigationController* rootStack_ = nullptr;

 private:
  UseLoopbackApi useApi_;
};

}  // namespace tunora::test
