// Brings the UI kit's app-wide state back to a fresh start before each test
// case.

#include "AppStateReset.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/ProgressOverlay.h"

namespace {

const tunora::test::AppStateReset platformUiReset(tunora::test::ResetLayer::PlatformUi, [] {
  platform::ui::ProgressOverlay::dismiss();
  // The next use makes the default picker again.
  platform::ui::ImagePicker::setShared(nullptr);
});

}  // namespace
