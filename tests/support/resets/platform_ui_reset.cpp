// Brings the UI kit's app-wide state back to a fresh start before each test
// case.

#include "AppStateReset.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/Pace.h"
#include "platform/ui/ProgressOverlay.h"

namespace {

const tunora::test::AppStateReset platformUiReset(tunora::test::ResetLayer::PlatformUi, [] {
  platform::ui::ProgressOverlay::dismiss();
  // The next use makes the default picker again.
  platform::ui::ImagePicker::setShared(nullptr);
  // Cases wait for the end of an animation or of a pause for the eye, not
  // for its length; a case that checks one itself asks for the natural pace.
  platform::ui::setPace(platform::ui::Pace::Instant);
});

}  // namespace
