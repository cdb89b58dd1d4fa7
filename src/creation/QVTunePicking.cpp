#include "creation/QVTunePicking.h"

#include "making/QVSongCreateHelper.h"
#include "platform/ui/NavigationController.h"
#include "ui/QVBaseVC.h"
#include "ui/QVRouting.h"
#include "ui/Routes.h"

#include <QPointer>

void pickTune(QVBaseVC& picker, const std::shared_ptr<QVTuneModel>& tune) {
  if (!tune) return;
  auto& state = QVSongCreateHelper::shared();
  if (platform::ui::NavigationController* stack = picker.navigationController()) {
    pushViewControllerWithRoute(*stack, state.singer() ? Routes::kLyricEdit : Routes::kSingerSelect);
  }
  state.cancelBlock = [screen = QPointer<QVBaseVC>(&picker)] {
    if (!screen) return;
    if (platform::ui::NavigationController* stack = screen->navigationController()) {
      stack->popToScreen(screen, true);
    }
    QVSongCreateHelper::shared().clearTune();
  };
  state.setTune(tune);
}
