#pragma once

#include "platform/UrlOpener.h"

#include <QList>
#include <QUrl>

#include <memory>
#include <mutex>

namespace tunora::test {

// Keeps the URLs that would have been opened outside the app, while alive.
class RecordingUrlOpener : public platform::UrlOpener {
 public:
  bool openUrl(const QUrl& url) override {
    std::lock_guard lock(mutex_);
    opened_ << url;
    return accepting_;
  }
  // Answers as if no outside program took the URL.
  void refuse() {
    std::lock_guard lock(mutex_);
    accepting_ = false;
  }
  QList<QUrl> opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
  }

  static std::shared_ptr<RecordingUrlOpener> install() {
    auto opener = std::make_shared<RecordingUrlOpener>();
    platform::UrlOpener::setShared(opener);
    return opener;
  }

 private:
  mutable std::mutex mutex_;
  QList<QUrl> opened_;
  bool accepting_ = true;
};

}  // namespace tunora::test
