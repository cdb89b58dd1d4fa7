#pragma once

// A share client that keeps every message, for tests of sharing.

#include "platform/ShareComponent.h"

#include <QSet>

#include <optional>
#include <vector>

namespace tunora::test {

// Keeps every message and answers with the error it is given, if any.
class RecordingShareClient : public platform::ShareClient {
 public:
  bool isInstalled(platform::ShareService service) const override { return installed.contains(service); }
  bool supportsApi(platform::ShareService service) const override { return supported.contains(service); }
  void send(const platform::ShareMessage& message, platform::ShareCompletion completion) override {
    sent.push_back(message);
    completion(answer);
  }

  QSet<platform::ShareService> installed;
  QSet<platform::ShareService> supported;
  std::optional<platform::Error> answer;
  std::vector<platform::ShareMessage> sent;
};

}  // namespace tunora::test
