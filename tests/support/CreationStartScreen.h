#pragma once

// A stand-in for the first creation screen, for tests of the pages that
// start a song. Header only; for tests that link making.

#include "making/QVCreationStart.h"
#include "screens/QVBaseVC.h"

#include <functional>
#include <optional>

namespace tunora::test {

// Keeps the song it was begun with and the way back to the starting page.
class CreationStartScreen : public QVBaseVC, public QVCreationStartReceiver {
 public:
  void beginSong(QVCreationStart start, std::function<void()> backToStart) override {
    this->start = std::move(start);
    this->backToStart = std::move(backToStart);
  }

  std::optional<QVCreationStart> start;
  std::function<void()> backToStart;
};

}  // namespace tunora::test
