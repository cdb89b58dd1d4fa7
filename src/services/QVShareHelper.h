#pragma once

#include "network/QVAPIError.h"
#include "platform/ShareComponent.h"

#include <QImage>
#include <QString>

#include <functional>

enum QVShareType {
  QVShareTypeWechatFriend = 1,
  QVShareTypeWechatMoments = 2,
  QVShareTypeQQFriend = 3,
  QVShareTypeQZone = 4,
  QVShareTypeWeibo = 5,
};

// What is shared: a song page's title, description, link and picture.
struct QVShareContent {
  QString title;
  QString content;
  QString url;
  QImage image;  // null: the app's "share_slogan" picture stands in
  QString imageUrl;
};

// Shares a page to WeChat, QQ, Qzone or Weibo through the share component,
// cutting the texts to what each target takes. The closures run where the
// share component reports back.
class QVShareHelper {
 public:
  using Success = std::function<void()>;
  using Fail = std::function<void(const QVAPIError& error)>;

  static inline const QString kShareErrorDomain = QStringLiteral("share");
  static inline const QString kSloganImagePath = QStringLiteral(":/images/share_slogan.png");

  // Registers the three services' keys with the share component.
  static void setUp();

  static bool isWechatAvailable();
  static bool isQQAvailable();

  // Dispatches by type; any other type does nothing.
  static void shareWithType(int type, const QVShareContent& share, Success success, Fail fail);

  static void shareToWechat(const QVShareContent& share, Success success, Fail fail);
  static void shareToWechatCircle(const QVShareContent& share, Success success, Fail fail);
  static void shareToQQ(const QVShareContent& share, Success success, Fail fail);
  static void shareToQZone(const QVShareContent& share, Success success, Fail fail);
  static void shareToWeibo(const QVShareContent& share, Success success, Fail fail);

  // A text of `limit` UTF-16 units or more keeps its first `kept` units (one
  // fewer when the cut would split a surrogate pair).
  static QString cut(const QString& text, qsizetype limit, qsizetype kept);
  // The Weibo text: the content, cut to leave room for the link, then the link.
  static QString weiboText(const QString& title, const QString& content, const QString& url);
};
