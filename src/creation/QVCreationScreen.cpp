/*
 * Gives each creation screen its flow, making one on first use when none was handed over, and
 * hands that flow to the next creation screen it pushes.
 */
#include "creation/QVCreationScreen.h"

#include "creation/QVCreationFlow.h"
#include "platform/ui/ScreenController.h"
#include "screens/QVRouting.h"

const std::shared_ptr<QVCreationFlow>& QVCreationScreen::creationFlow() const {
  if (!flow_) flow_ = QVCreationFlow::make();
  return flow_;
}

QVSongCreateHelper& QVCreationScreen::song() const { return creationFlow()->state(); }

void QVCreationScreen::beginSong(QVCreationStart start, std::function<void()> backToStart) {
  creationFlow()->begin(std::move(start), std::move(backToStart));
}

void pushCreationRoute(platform::ui::NavigationController& stack, const QString& route,
                       const std::shared_ptr<QVCreationFlow>& flow) {
  // Only a pushed screen that is a creation screen takes the flow; any other screen on the route
  // is left as it is.
  pushViewControllerWithRoute(stack, route, [&flow](platform::ui::ScreenController& screen) {
    if (auto* next = dynamic_cast<QVCreationScreen*>(&screen)) next->setCreationFlow(flow);
  });
}
