/*
 * Keeps the share component's registration flags, the micro-blog's app key and web page, and the
 * current share client behind one mutex, and routes each message. A micro-blog message goes to the
 * web share page when the client reports that app as not installed; every other message goes to
 * the client. The client is copied out under the lock as a shared_ptr, so a concurrent setClient
 * cannot free it during a send. The default desktop client fails every send with
 * kNotInstalledCode.
 */
#include "platform/ShareComponent.h"

#include "platform/UrlOpener.h"

namespace platform {

void DesktopShareClient::send(const ShareMessage& /*message*/, ShareCompletion completion) {
  if (completion)
    completion(Error{Error::Kind::Unavailable, QStringLiteral("未安装客户端"), kNotInstalledCode});
}

ShareComponent::ShareComponent() : client_(std::make_shared<DesktopShareClient>()) {}

ShareComponent& ShareComponent::shared() {
  static ShareComponent instance;
  return instance;
}

void ShareComponent::registerWeibo(const QString& appKey, const QString& /*redirectUrl*/) {
  std::lock_guard lock(mutex_);
  // An empty key counts as not registered. The key is kept because the web share page receives it
  // as "appkey".
  weibo_ = !appKey.isEmpty();
  weiboAppKey_ = appKey;
}

void ShareComponent::setWeiboWebShareUrl(const QString& url) {
  std::lock_guard lock(mutex_);
  weiboWebShareUrl_ = url;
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
  // Taken once, so the installed check and the send below use the same client even if setClient
  // runs in between.
  const auto client = this->client();
  if (message.service == Service::Weibo && !client->isInstalled(Service::Weibo)) {
    shareOnWeiboWeb(message, completion);
    return;
  }
  client->send(message, std::move(completion));
}

void ShareComponent::shareOnWeiboWeb(const ShareMessage& message, const ShareCompletion& completion) const {
  // The lock is held only to copy the two strings, so the outside program is started without
  // holding the mutex.
  QString page, appKey;
  {
    std::lock_guard lock(mutex_);
    page = weiboWebShareUrl_;
    appKey = weiboAppKey_;
  }
  // A web page cannot be handed the picture itself, only its address. Every
  // value is escaped whole, so "+", "&" and "#" in the text stay text.
  QUrl url(page);
  QString query;
  const auto add = [&query](const char* name, const QString& value) {
    // Empty values leave their field out. For example, a message with no imageUrl yields
    // "appkey=…&title=…" and no "pic".
    if (value.isEmpty()) return;
    if (!query.isEmpty()) query += QLatin1Char('&');
    query += QLatin1String(name) + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
  };
  add("appkey", appKey);
  add("title", message.description);
  add("pic", message.imageUrl);
  url.setQuery(query, QUrl::StrictMode);
  // An unset page has no scheme, so nothing is opened and the completion gets kWebShareFailedCode.
  const bool web =
      url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
  const bool opened = web && UrlOpener::shared()->openUrl(url);
  if (!completion) return;
  if (opened) {
    completion(std::nullopt);
  } else {
    completion(Error{Error::Kind::Unavailable, QStringLiteral("无法打开微博分享网页"), kWebShareFailedCode});
  }
}

std::shared_ptr<ShareClient> ShareComponent::client() const {
  std::lock_guard lock(mutex_);
  return client_;
}

void ShareComponent::setClient(std::shared_ptr<ShareClient> client) {
  std::lock_guard lock(mutex_);
  // A null client brings back the desktop client, so client() never hands out null.
  client_ = client ? std::move(client) : std::make_shared<DesktopShareClient>();
}

}  // namespace platform
