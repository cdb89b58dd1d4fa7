#pragma once

// Songs, answers and analytics records for the listening tests.

#include "LoopbackApiServer.h"
#include "TrackedRecords.h"
#include "UiTestHelpers.h"
#include "platform/Dispatch.h"
#include "screens/QVViewModelScreen.h"

#include <QJsonObject>

#include <nlohmann/json.hpp>

#include <atomic>
#include <string>
#include <vector>

namespace tunora::test {

// A song as the API lists it.
inline nlohmann::json songJson(const std::string& id, quint64 playCount = 0,
                               const std::string& tuneName = "小幸运") {
  return {{"_id", id},
          {"name", "歌" + id},
          {"playCount", playCount},
          {"tune", {{"_id", "t1"}, {"name", tuneName}}},
          {"cover", {{"_id", "c" + id}, {"url", "http://127.0.0.1:1/c" + id + ".png"}}}};
}

// `count` songs "s<first>"..., as one page of an answer.
inline nlohmann::json songPage(int first, int count) {
  nlohmann::json page = nlohmann::json::array();
  for (int i = first; i < first + count; ++i) page.push_back(songJson("s" + std::to_string(i), 10 + i));
  return page;
}

// A screen that counts the loads it is told of, and where it was told.
class RecordingScreen : public QVViewModelScreen {
 public:
  ~RecordingScreen() override { detachFromViewModels(); }
  void finishLoadingData() override {
    if (!platform::isMainThread()) toldOffMainThread = true;
    ++finishes;
  }
  std::atomic<int> finishes{0};
  std::atomic<bool> toldOffMainThread{false};
};

// Waits until `server` has received `count` requests for `path`.
[[nodiscard]] inline bool waitForPathRequests(const LoopbackApiServer& server, const std::string& path,
                                              std::size_t count) {
  return waitUntil([&] {
    std::size_t seen = 0;
    for (const auto& request : server.received()) seen += request.path == path ? 1 : 0;
    return seen >= count;
  });
}

}  // namespace tunora::test
