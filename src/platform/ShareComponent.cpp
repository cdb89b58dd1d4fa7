#include "platform/ShareComponent.h"

namespace platform {

void DesktopShareClient::send(const ShareMessage& /*message*/, ShareCompletion completion) {
  if (completion) completion(ShareError{kNotInstalledCode, QStringLiteral("未安装客户端")});
}

ShareComponent::ShareComponent() : client_(std::make_shared<DesktopShareClient>()) {}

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

bool ShareComponent::isAppInstalled(Service service) const { return client()->isInstalled(service); }

bool ShareComponent::isAppSupportingApi(Service service) const { return client()->supportsApi(service); }

void ShareComponent::send(const ShareMessage& message, ShareCompletion completion) {
  client()->send(message, std::move(completion));
}

std::shared_ptr<ShareClient> ShareComponent::client() const {
  std::lock_guard lock(mutex_);
  return client_;
}

void ShareComponent::setClient(std::shared_ptr<ShareClient> client) {
  std::lock_guard lock(mutex_);
  client_ = client ? std::move(client) : std::make_shared<DesktopShareClient>();
}

}  // namespace platform
