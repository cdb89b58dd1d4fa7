#pragma once

#include "making/QVCreationStart.h"

#include <QString>

#include <functional>
#include <memory>

class QVCreationFlow;
class QVSongCreateHelper;
namespace platform::ui {
class NavigationController;
}

// A screen of the creation flow. It works on the flow it is handed before
// it loads, by the page that starts the song or by the creation screen
// before it; opened by its route alone, it begins a song of its own.
class QVCreationScreen : public QVCreationStartReceiver {
 public:
  void setCreationFlow(std::shared_ptr<QVCreationFlow> flow) { flow_ = std::move(flow); }
  // Made on first use when none was handed over.
  const std::shared_ptr<QVCreationFlow>& creationFlow() const;
  // The state of the song this screen works on.
  QVSongCreateHelper& song() const;

  void beginSong(QVCreationStart start, std::function<void()> backToStart) override;

 protected:
  ~QVCreationScreen() = default;

 private:
  mutable std::shared_ptr<QVCreationFlow> flow_;
};

// Pushes the screen of the creation route `route` on `stack`, animated,
// working on `flow`.
void pushCreationRoute(platform::ui::NavigationController& stack, const QString& route,
                       const std::shared_ptr<QVCreationFlow>& flow);
