/*
 * Picks the first creation screen a new song needs, pushes it, and hands it the start. The
 * receiver gets a way back to the starting page.
 */
#include "making/QVCreationStart.h"

#include "model/QVSingerModel.h"
#include "model/QVTuneModel.h"
#include "platform/ui/NavigationController.h"
#include "screens/QVRouting.h"
#include "screens/Routes.h"

#include <QPointer>

QString QVCreationStart::firstRoute() const {
  if (tune && singer) return Routes::kLyricEdit;
  return tune ? Routes::kSingerSelect : Routes::kTuneSelect;
}

void startSongCreation(platform::ui::ScreenController& page, QVCreationStart start) {
  platform::ui::NavigationController* stack = page.navigationController();
  if (stack == nullptr) return;
  QPointer<platform::ui::ScreenController> opened;
  // opened stays null unless the push reports the screen it opened. In that case, or when that
  // screen is not a receiver, nothing is handed over.
  pushViewControllerWithRoute(*stack, start.firstRoute(),
                              [&opened](platform::ui::ScreenController& screen) { opened = &screen; });
  auto* receiver = dynamic_cast<QVCreationStartReceiver*>(opened.data());
  if (receiver == nullptr) return;
  // The QPointer makes this a no-op once the starting page is gone. Otherwise it pops back to the
  // page on whatever stack the page is on at that time.
  receiver->beginSong(std::move(start), [back = QPointer<platform::ui::ScreenController>(&page)] {
    if (!back) return;
    if (platform::ui::NavigationController* pageStack = back->navigationController())
      pageStack->popToScreen(back, true);
  });
}
