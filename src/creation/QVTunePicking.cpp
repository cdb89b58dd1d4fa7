#include "creation/QVTunePicking.h"

#include "creation/QVCreationFlow.h"
#include "creation/QVCreationScreen.h"
#include "creation/QVSongCreateHelper.h"
#include "platform/ui/NavigationController.h"
#include "screens/QVBaseVC.h"
#include "screens/Routes.h"

#include <QPointer>

void pickTune(QVBaseVC& picker, const std::shared_ptr<QVCreationFlow>& flow,
              const std::shared_ptr<QVTuneModel>& tune) {
  if (!tune) return;
  QVSongCreateHelper& state = flow->state();
  if (platform::ui::NavigationController* stack = picker.navigationController()) {
    pushCreationRoute(*stack, state.singer() ? Routes::kLyricEdit : Routes::kSingerSelect, flow);
  }
  // The state runs its closure only while it is there.
  state.cancelBlock = [screen = QPointer<QVBaseVC>(&picker), &state] {
    if (!screen) return;
    if (platform::ui::NavigationController* stack = screen->navigationController()) {
      stack->popToScreen(screen, true);
    }
    state.clearTune();
  };
  state.setTune(tune);
}
