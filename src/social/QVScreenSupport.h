#pragma once

#include "platform/Dispatch.h"

#include <QPointer>

namespace platform::ui {
class ScreenController;
}

// Runs `work(screen)` on the main thread if the screen is still there then;
// for request answers, which arrive on worker threads.
template <class Screen, class Work>
void onMainThreadWhileAlive(QPointer<Screen> screen, Work work) {
  platform::dispatchMain([screen, work = std::move(work)]() mutable {
    if (screen) work(*screen);
  });
}

// Closes the stack `screen` stands in (or `screen` itself when it is in none).
void dismissOwnStack(platform::ui::ScreenController& screen);
