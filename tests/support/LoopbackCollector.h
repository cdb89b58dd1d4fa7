#pragma once

#include "LoopbackHttpServer.h"

#include <QJsonObject>

#include <mutex>
#include <vector>

namespace tunora::test {

// A stand-in analytics collector: keeps every JSON batch posted to
// "/collect". While unavailable it answers 503 and keeps nothing.
class LoopbackCollector {
 public:
  LoopbackCollector();

  QString url() const { return server_.baseUrl() + QStringLiteral("/collect"); }
  void setAvailable(bool available);
  std::vector<QJsonObject> batches() const;
  int requestCount() const;

 private:
  mutable std::mutex mutex_;
  bool available_ = true;
  int requests_ = 0;
  std::vector<QJsonObject> batches_;
  LoopbackHttpServer server_;
};

}  // namespace tunora::test
