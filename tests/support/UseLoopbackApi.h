#pragma once

#include "LoopbackApiServer.h"
#include "network/QVAPISettings.h"

namespace tunora::test {

// Points the request layer at `server`, signing with the server's own
// credentials, for the life of this object. For tests that link core.
class UseLoopbackApi {
 public:
  explicit UseLoopbackApi(const LoopbackApiServer& server) {
    const ApiCredentials& credentials = server.credentials();
    QVAPISettings::replaceCurrent(QVAPISettings{
        QString::fromStdString(server.baseUrl()), QString::fromStdString(credentials.key),
        QString::fromStdString(credentials.secret), QString::fromStdString(credentials.appVersion)});
  }
  ~UseLoopbackApi() { QVAPISettings::replaceCurrent(std::nullopt); }
  UseLoopbackApi(const UseLoopbackApi&) = delete;
  UseLoopbackApi& operator=(const UseLoopbackApi&) = delete;
};

}  // namespace tunora::test
