#include "platform/ShareComponent.h"

namespace platform {

ShareComponent& ShareComponent::shared() {
  static ShareComponent instance;
  return instance;
}

void ShareComponent::registerWeibo(const QString& appKey, const QString& /*redirectUrl*/) {
  std::lock_guard lock(mutex_);
  weibo_ = !appKey.isEmpty();
}

void ShareComponent::registerWechat(const QString& appId, const QString& /*appSecret*/) {
  std::lock_guard lock(mutex_);
  wechat_ = !appId.isEmpty();
}

void ShareComponent::registerQQ(const QString& appId) {
  std::lock_guard lock(mutex_);
  qq_ = !appId.isEmpty();
}

bool ShareComponent::isRegistered(Service service) const {
  std::lock_guard lock(mutex_);
  switch (service) {
    case Service::Weibo:
      return weibo_;
    case Service::Wechat:
      return wechat_;
    case Service::QQ:
      return qq_;
  }
  return false;
}

bool ShareComponent::handleOpenUrl(const QUrl& /*url*/) { return false; }

}  // namespace platform
