/*
 * Runs a loopback HTTP server with one POST route on "/collect". That route counts each request
 * and, while available, keeps each JSON object body sent as application/json. The route and the
 * accessors share one mutex.
 */
#include "LoopbackCollector.h"

#include <QJsonDocument>

namespace tunora::test {

LoopbackCollector::LoopbackCollector() {
  server_.routes().Post("/collect", [this](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex_);
    ++requests_;
    const QJsonDocument batch = QJsonDocument::fromJson(QByteArray::fromStdString(request.body));
    // Counting comes first, so a refused or malformed post still shows in requestCount().
    // Unavailability is checked before the body, so a bad body posted while unavailable gets 503,
    // not 400.
    if (!available_) {
      response.status = 503;
      return;
    }
    if (!batch.isObject() || request.get_header_value("Content-Type") != "application/json") {
      response.status = 400;
      return;
    }
    batches_.push_back(batch.object());
    response.set_content("{}", "application/json");
  });
  server_.start();
}

void LoopbackCollector::setAvailable(bool available) {
  std::lock_guard lock(mutex_);
  available_ = available;
}

std::vector<QJsonObject> LoopbackCollector::batches() const {
  std::lock_guard lock(mutex_);
  return batches_;
}

int LoopbackCollector::requestCount() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace tunora::test
