#pragma once

// Tunes and singers as the API lists them, and the screens of the pickers
// in a window, for the picker tests.

#include "CreationFixtures.h"
#include "LoopbackApiServer.h"
#include "TrackedRecords.h"
#include "UiTestHelpers.h"
#include "UseLoopbackApi.h"
#include "creation/CreationRoutes.h"
#include "creation/QVCreationFlow.h"
#include "creation/QVCreationScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "screens/QVPortraitNavigationController.h"
#include "screens/ScreenRouter.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>

namespace tunora::test {

inline nlohmann::json tuneJson(const std::string& id, quint64 difficulty = 2) {
  return {{"_id", id},
          {"name", "歌曲" + id},
          {"difficulty", difficulty},
          {"originalSinger", "原唱者"},
          {"bgm", {{"_id", id + "-bgm"}, {"name", "bgm.mp3"}, {"url", "http://127.0.0.1:1/bgm.mp3"}}},
          {"notes", {{"_id", id + "-notes"}, {"name", "notes.n"}, {"url", "http://127.0.0.1:1/notes.n"}}}};
}

// `count` tunes "<prefix><first>"..., as one page of an answer.
inline nlohmann::json tunePage(const std::string& prefix, int first, int count) {
  nlohmann::json page = nlohmann::json::array();
  for (int i = first; i < first + count; ++i) page.push_back(tuneJson(prefix + std::to_string(i)));
  return page;
}

inline nlohmann::json singerJson(const std::string& id, const std::string& sampleUrl = "") {
  nlohmann::json singer = {{"_id", id}, {"name", "歌手" + id}, {"intro", "温柔的声音"}};
  if (!sampleUrl.empty())
    singer["sample"] = {{"_id", id + "-sample"}, {"name", "sample.wav"}, {"url", sampleUrl}};
  return singer;
}

// A window whose stack starts with the screen that `route` opens, working
// on the test's song.
class PickerScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { registerCreationRoutes(); }

  QVSongCreateHelper& state() { return flow->state(); }

  // The screen that `route` opens, handed the test's song.
  std::unique_ptr<platform::ui::ScreenController> screenOnFlow(const QString& route) {
    auto screen = ScreenRouter::shared().screenForRoute(route);
    if (auto* creation = dynamic_cast<QVCreationScreen*>(screen.get())) creation->setCreationFlow(flow);
    return screen;
  }

  // Opens `route` as the stack's first screen; the screen, or null.
  template <class Screen>
  Screen* open(const QString& route) {
    auto screen = screenOnFlow(route);
    auto* typed = qobject_cast<Screen*>(screen.get());
    if (typed == nullptr) return nullptr;
    stack = new QVPortraitNavigationController(screen.release());
    window.setRootScreen(stack);
    window.makeKeyAndVisible();
    return typed;
  }

  // The requests for `path` so far.
  std::vector<ReceivedRequest> requestsFor(const std::string& path) const {
    std::vector<ReceivedRequest> found;
    for (const auto& request : server.received()) {
      if (request.path == path) found.push_back(request);
    }
    return found;
  }
  [[nodiscard]] bool waitForRequestsFor(const std::string& path, std::size_t count) const {
    return waitUntil([&] { return requestsFor(path).size() >= count; });
  }

  LoopbackApiServer server;
  UseLoopbackApi api{server};
  std::shared_ptr<QVCreationFlow> flow = QVCreationFlow::make();
  platform::ui::Window window;
  platform::ui::NavigationController* stack = nullptr;
};

}  // namespace tunora::test
