// Brings the shared screens' and services' app-wide state back to a fresh
// start before each test case.

#include "AppStateReset.h"
#include "screens/ScreenRouter.h"
#include "services/QVAudioPlayer.h"

namespace {

// Each test registers the routes it opens.
const tunora::test::AppStateReset kitReset(tunora::test::ResetLayer::Kit, [] {
  ScreenRouter::shared().removeAllRoutes();
  QVAudioPlayer::sharedPlayer()->stop();
});

}  // namespace
