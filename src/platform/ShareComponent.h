#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

enum class ShareService { Weibo, Wechat, QQ };

// One message handed to a chat or micro-blog client. Pictures travel encoded
// (PNG or JPEG bytes).
struct ShareMessage {
  enum class Kind { WebPage, Picture };

  ShareService service = ShareService::Wechat;
  // The client's own scene number (WeChat: 0 chat, 1 Moments; QQ: 1 friend,
  // 2 Qzone); unused by Weibo.
  int scene = 0;
  Kind kind = Kind::WebPage;
  QString title;
  QString description;
  QString link;
  QByteArray thumbnail;
  QByteArray image;
  QString imageUrl;
};

// A client that refused a message reports it as Refused with its own error
// code; a message that no client here can send, as Unavailable.
using ShareCompletion = std::function<void(const std::optional<Error>& error)>;

// What the share component asks of the clients behind it. Replaceable so
// that tests can see every message sent.
class ShareClient {
 public:
  virtual ~ShareClient() = default;
  virtual bool isInstalled(ShareService service) const = 0;
  virtual bool supportsApi(ShareService service) const = 0;
  // Reports back once, on a thread of the client's choosing.
  virtual void send(const ShareMessage& message, ShareCompletion completion) = 0;
};

// The clients a desktop has: none. Every send fails with "not installed".
class DesktopShareClient final : public ShareClient {
 public:
  static constexpr int kNotInstalledCode = -2;
  bool isInstalled(ShareService) const override { return false; }
  bool supportsApi(ShareService) const override { return false; }
  void send(const ShareMessage& message, ShareCompletion completion) override;
};

// The share component over the chat and micro-blog clients. None of those
// clients exists on a desktop: registration only records the keys, and an
// incoming URL is never one of theirs. Where the micro-blog's app is not
// installed, its messages go to the micro-blog's web share page, opened
// outside the app.
class ShareComponent {
 public:
  using Service = ShareService;
  static constexpr int kWebShareFailedCode = -3;

  static ShareComponent& shared();

  void registerWeibo(const QString& appKey, const QString& redirectUrl);
  void registerWechat(const QString& appId, const QString& appSecret);
  void registerQQ(const QString& appId);
  // The micro-blog's web share page (an http(s) address).
  void setWeiboWebShareUrl(const QString& url);
  bool isRegistered(Service service) const;

  // Whether one of the clients took the URL back.
  bool handleOpenUrl(const QUrl& url);

  bool isAppInstalled(Service service) const;
  bool isAppSupportingApi(Service service) const;
  // Sends through the client, or for the micro-blog without its app opens
  // the web share page; reports back once.
  void send(const ShareMessage& message, ShareCompletion completion);

  std::shared_ptr<ShareClient> client() const;
  void setClient(std::shared_ptr<ShareClient> client);

 private:
  ShareComponent();
  void shareOnWeiboWeb(const ShareMessage& message, const ShareCompletion& completion) const;

  mutable std::mutex mutex_;
  bool weibo_ = false;
  bool wechat_ = false;
  bool qq_ = false;
  QString weiboAppKey_;
  QString weiboWebShareUrl_;
  std::shared_ptr<ShareClient> client_;
};

}  // namespace platform
