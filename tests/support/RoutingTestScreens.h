#pragma once

// Screens and an outside-URL recorder for tests of routing and start-up.
// Header only; for tests that link kit.

#include "RecordingUrlOpener.h"
#include "model/QVSongModel.h"
#include "screens/QVBaseVC.h"
#include "screens/QVSongPage.h"
#include "screens/ScreenRouter.h"

#include <QList>
#include <QUrl>

#include <memory>
#include <mutex>

namespace tunora::test {

// A screen that only keeps the parameters it was opened with.
class RoutedScreen : public QVBaseVC {};

class RoutedSongScreen : public QVBaseVC, public QVSongPage {
 public:
  void setSong(std::shared_ptr<QVSongModel> song) override { song_ = std::move(song); }
  const std::shared_ptr<QVSongModel>& song() const { return song_; }

 private:
  std::shared_ptr<QVSongModel> song_;
};

// Registers the routes the tests open: a song page, a user page, the sign-in
// screen and its follow-up. Registering again is harmless.
inline void registerTestRoutes() {
  auto& router = ScreenRouter::shared();
  router.registerRoute<RoutedSongScreen>("/song/:songId", "QVSongVC");
  router.registerRoute<RoutedScreen>("/user/:userId", "QVUserVC");
  router.registerRoute<RoutedScreen>("/login", "QVLoginVC");
  router.registerRoute<RoutedScreen>("/notification", "QVNoticeVC");
}

// The route text a screen was opened with, or "" for another kind of screen.
inline QString routeOf(platform::ui::ScreenController* screen) {
  auto* routed = dynamic_cast<QVBaseVC*>(screen);
  return routed ? routed->routeParameters().value("route") : QString();
}

}  // namespace tunora::test
