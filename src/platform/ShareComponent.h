#pragma once

#include <QString>
#include <QUrl>

#include <mutex>

namespace platform {

// The share component over the chat and micro-blog clients. None of those
// clients exists on a desktop: registration only records the keys, and an
// incoming URL is never one of theirs.
class ShareComponent {
 public:
  enum class Service { Weibo, Wechat, QQ };

  static ShareComponent& shared();

  void registerWeibo(const QString& appKey, const QString& redirectUrl);
  void registerWechat(const QString& appId, const QString& appSecret);
  void registerQQ(const QString& appId);
  bool isRegistered(Service service) const;

  // Whether one of the clients took the URL back.
  bool handleOpenUrl(const QUrl& url);

 private:
  ShareComponent() = default;
  mutable std::mutex mutex_;
  bool weibo_ = false;
  bool wechat_ = false;
  bool qq_ = false;
};

}  // namespace platform
