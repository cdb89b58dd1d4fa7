/*
 * Builds share messages for WeChat, QQ, Qzone and Weibo from a QVShareContent and passes them to
 * the shared share component. The closures go with the message, and a platform error comes back to
 * the caller as a QVAPIError. Each target method cuts the title and description to its own limits
 * with cut, and an empty text becomes a default. The picture is encoded from the content's image,
 * or from the bundled slogan image when the content has none. WeChat and QQ targets go out as web
 * pages with a PNG thumbnail. Weibo goes out as a picture with a JPEG image and a text built by
 * weiboText. setUp registers the services' keys from the build settings.
 */
#include "services/QVShareHelper.h"

#include "platform/BuildSettings.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <mutex>

// Resources of a static library are registered by hand, outside any namespace.
static void initServiceImages() { Q_INIT_RESOURCE(services_images); }

using platform::ShareComponent;
using platform::ShareMessage;
using platform::ShareService;

namespace {

// Scene numbers of the chat clients.
constexpr int kWechatSceneChat = 0;
constexpr int kWechatSceneMoments = 1;
// QQ's scene numbers start at 1. Friend and Qzone both use ShareService::QQ and differ only in
// this scene number, just as WeChat chat and Moments do.
constexpr int kQQSceneFriend = 1;
constexpr int kQQSceneQZone = 2;

// Counted in UTF-16 units, the same units QString::size counts. weiboText fits the words and the
// link together inside it.
constexpr qsizetype kWeiboTextLimit = 140;

// The fallbacks for an empty title or description. The Weibo message always takes this title.
const QString kDefaultTitle = QStringLiteral("Tunora");
const QString kDefaultDescription = QStringLiteral("来自#Tunora#");

// The slogan picture is in the library's resources, and they are registered only the first time a
// content without an image needs it.
QImage pictureOrSlogan(const QImage& image) {
  if (!image.isNull()) return image;
  // std::call_once registers the resources at most once, even when several threads share at the
  // same time.
  static std::once_flag loaded;
  std::call_once(loaded, initServiceImages);
  return QImage(QVShareHelper::kSloganImagePath);
}

// Writes the image into memory in the given format. A quality of -1 asks Qt for the format's
// default.
QByteArray encoded(const QImage& image, const char* format, int quality = -1) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, quality);
  return data;
}

// The first `count` UTF-16 units, one fewer when the cut would split a
// surrogate pair (which would leave a broken character behind).
QString firstUnits(const QString& text, qsizetype count) {
  // Example: "ab😀" has 4 units: a, b, then a high and a low surrogate. With count 3, length is 3
  // and unit 2 is a high surrogate, so the result is "ab". A count larger than the text keeps it
  // all, and a count of 0 gives an empty text.
  qsizetype length = std::min(count, text.size());
  if (length > 0 && text.at(length - 1).isHighSurrogate()) --length;
  return text.left(length);
}

// Only an empty text is replaced. A text made only of spaces goes through unchanged.
QString orDefault(const QString& text, const QString& fallback) { return text.isEmpty() ? fallback : text; }

ShareMessage webPage(ShareService service, int scene, const QString& title, const QString& description,
                     const QVShareContent& share) {
  ShareMessage message;
  message.service = service;
  message.scene = scene;
  message.kind = ShareMessage::Kind::WebPage;
  message.title = orDefault(title, kDefaultTitle);
  message.description = orDefault(description, kDefaultDescription);
  message.link = share.url;
  message.thumbnail = encoded(pictureOrSlogan(share.image), "PNG");
  return message;
}

// Both closures are moved into the component's callback, and either one may be empty. For each
// report only one of them runs. The platform error's code and message are carried over under
// kShareErrorDomain.
void send(const ShareMessage& message, QVShareHelper::Success success, QVShareHelper::Fail fail) {
  ShareComponent::shared().send(message, [success = std::move(success), fail = std::move(fail)](
                                             const std::optional<platform::Error>& error) {
    if (error) {
      if (fail) {
        fail(QVAPIError::make(QVShareHelper::kShareErrorDomain, error->code, error->message));
      }
    } else if (success) {
      success();
    }
  });
}

}  // namespace

// Weibo also gets the web base URL and a separate web share URL. WeChat gets a key and a secret,
// and QQ gets only a key.
void QVShareHelper::setUp() {
  const auto& settings = platform::BuildSettings::current();
  auto& component = ShareComponent::shared();
  component.registerWeibo(settings.weiboAppKey, settings.webBaseUrl);
  component.setWeiboWebShareUrl(settings.weiboShareUrl);
  component.registerWechat(settings.wechatAppKey, settings.wechatAppSecret);
  component.registerQQ(settings.qqAppKey);
}

// Both checks must pass: the app is installed and the installed app supports the API.
bool QVShareHelper::isWechatAvailable() {
  const auto& component = ShareComponent::shared();
  return component.isAppInstalled(ShareService::Wechat) && component.isAppSupportingApi(ShareService::Wechat);
}

bool QVShareHelper::isQQAvailable() {
  const auto& component = ShareComponent::shared();
  return component.isAppInstalled(ShareService::QQ) && component.isAppSupportingApi(ShareService::QQ);
}

// The test is size < limit, so a text of exactly limit units is cut too. Example with limit 65 and
// kept 63: a 64-unit title goes through whole. A 65-unit title becomes 63 units, or 62 when unit
// 62 is a high surrogate.
QString QVShareHelper::cut(const QString& text, qsizetype limit, qsizetype kept) {
  return text.size() < limit ? text : firstUnits(text, kept);
}

// A URL longer than 140 units would leave no room for words, so the web base URL replaces it. The
// words are the content, or the title when the content is empty. Example: a 40-unit link leaves
// room 100. Words of 120 units keep firstUnits(99), giving 139 units in all, while words of 100
// units or fewer go whole. The words and the link are joined with no space between them. When room
// is 0 or less, no words are kept.
QString QVShareHelper::weiboText(const QString& title, const QString& content, const QString& url) {
  const QString link = url.size() > kWeiboTextLimit ? platform::BuildSettings::current().webBaseUrl : url;
  const QString words = content.isEmpty() ? title : content;
  const qsizetype room = kWeiboTextLimit - link.size();
  const QString kept = words.size() > room ? firstUnits(words, std::max<qsizetype>(room - 1, 0)) : words;
  return kept + link;
}

// For an unknown type, including 0, neither closure runs.
void QVShareHelper::shareWithType(int type, const QVShareContent& share, Success success, Fail fail) {
  switch (type) {
    case QVShareTypeWechatFriend:
      return shareToWechat(share, std::move(success), std::move(fail));
    case QVShareTypeWechatMoments:
      return shareToWechatCircle(share, std::move(success), std::move(fail));
    case QVShareTypeQQFriend:
      return shareToQQ(share, std::move(success), std::move(fail));
    case QVShareTypeQZone:
      return shareToQZone(share, std::move(success), std::move(fail));
    case QVShareTypeWeibo:
      return shareToWeibo(share, std::move(success), std::move(fail));
    default:
      return;
  }
}

// Title: up to 64 units go whole, and anything longer is cut to 63. Description: up to 128 units
// go whole, and anything longer is cut to 127.
void QVShareHelper::shareToWechat(const QVShareContent& share, Success success, Fail fail) {
  send(webPage(ShareService::Wechat, kWechatSceneChat, cut(share.title, 65, 63), cut(share.content, 129, 127),
               share),
       std::move(success), std::move(fail));
}

void QVShareHelper::shareToWechatCircle(const QVShareContent& share, Success success, Fail fail) {
  // The title falls back to the content before it is cut. The description is the full content,
  // never cut.
  const QString title = share.title.isEmpty() ? share.content : share.title;
  send(webPage(ShareService::Wechat, kWechatSceneMoments, cut(title, 65, 63), share.content, share),
       std::move(success), std::move(fail));
}

void QVShareHelper::shareToQQ(const QVShareContent& share, Success success, Fail fail) {
  // Title: up to 128 units go whole, otherwise 127 are kept. Content: up to 512 units go whole,
  // otherwise 511 are kept.
  send(webPage(ShareService::QQ, kQQSceneFriend, cut(share.title, 129, 127), cut(share.content, 513, 511),
               share),
       std::move(success), std::move(fail));
}

void QVShareHelper::shareToQZone(const QVShareContent& share, Success success, Fail fail) {
  // Limit and kept are far apart here. A 200-unit title goes whole, but a 201-unit title drops to
  // 127 units. Content of 600 units goes whole, but 601 units drop to 511.
  send(webPage(ShareService::QQ, kQQSceneQZone, cut(share.title, 201, 127), cut(share.content, 601, 511),
               share),
       std::move(success), std::move(fail));
}

// The scene is left at its default. The description falls back only when weiboText is empty, which
// needs both the words and the link to be empty. The image is encoded once as JPEG at quality 75
// and reused as the thumbnail.
void QVShareHelper::shareToWeibo(const QVShareContent& share, Success success, Fail fail) {
  ShareMessage message;
  message.service = ShareService::Weibo;
  message.kind = ShareMessage::Kind::Picture;
  message.title = kDefaultTitle;
  message.description = orDefault(weiboText(share.title, share.content, share.url), kDefaultDescription);
  message.image = encoded(pictureOrSlogan(share.image), "JPG", 75);
  message.thumbnail = message.image;
  message.imageUrl = share.imageUrl;
  send(message, std::move(success), std::move(fail));
}
