/*
 * Tests how QVShareHelper turns QVShareContent into a ShareMessage for each share type. It covers
 * cutting titles and descriptions to each target's limits, building Weibo text around the link,
 * and choosing service, scene and message kind. It also checks fallbacks for a missing title, text
 * or picture and how the client's answer reaches the callbacks. ShareHelperTest installs a
 * RecordingShareClient in the shared ShareComponent and removes it afterwards, so each share lands
 * in client_->sent. ShareOnTheDesktop runs with no client at all, where chat shares fail and Weibo
 * falls back to a web share page.
 */
#include "services/QVShareHelper.h"

#include "QtPrinters.h"
#include "RecordingShareClient.h"
#include "RecordingUrlOpener.h"
#include "platform/BuildSettings.h"
#include "screens/QVImages.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using platform::ShareComponent;
using platform::ShareMessage;
using platform::ShareService;

namespace {

using tunora::test::RecordingShareClient;

class ShareHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The micro-blog's app is there unless a case says otherwise.
    client_->installed = {ShareService::Weibo};
    ShareComponent::shared().setClient(client_);
  }
  void TearDown() override { ShareComponent::shared().setClient(nullptr); }

  // Shares and returns the one message sent.
  ShareMessage share(int type, const QVShareContent& content) {
    // Clearing first means the size check below counts only this call's messages.
    client_->sent.clear();
    QVShareHelper::shareWithType(type, content, {}, {});
    EXPECT_EQ(client_->sent.size(), 1u);
    // An empty message is returned when nothing was sent, so callers can still read fields after
    // the failed expectation.
    return client_->sent.empty() ? ShareMessage{} : client_->sent.front();
  }

  std::shared_ptr<RecordingShareClient> client_ = std::make_shared<RecordingShareClient>();
};

// Each character is a single UTF-16 unit, so the string's size equals count.
QString letters(int count) { return QString(count, QChar(0x6B4C)); }

struct CutCase {
  const char* name;
  int type;
  int titleLength;
  int contentLength;
  int sentTitleLength;
  int sentDescriptionLength;
};

void PrintTo(const CutCase& entry, std::ostream* out) { *out << entry.name; }

class ShareCutTest : public ShareHelperTest, public ::testing::WithParamInterface<CutCase> {};

// The URL is a placeholder that is never checked here. Lengths are counted in UTF-16 units as
// QString::size reports them.
TEST_P(ShareCutTest, CutsTitleAndContent) {
  const CutCase& entry = GetParam();
  const ShareMessage message = share(
      entry.type, {letters(entry.titleLength), QString(entry.contentLength, 'c'), "http://t/s/1", {}, {}});
  EXPECT_EQ(message.title.size(), entry.sentTitleLength);
  EXPECT_EQ(message.description.size(), entry.sentDescriptionLength);
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, ShareCutTest,
    ::testing::Values(CutCase{"WechatTitle64IsWhole", QVShareTypeWechatFriend, 64, 10, 64, 10},
                      CutCase{"WechatTitle65IsCut", QVShareTypeWechatFriend, 65, 10, 63, 10},
                      CutCase{"WechatContent128IsWhole", QVShareTypeWechatFriend, 5, 128, 5, 128},
                      CutCase{"WechatContent129IsCut", QVShareTypeWechatFriend, 5, 129, 5, 127},
                      CutCase{"MomentsTitle65IsCut", QVShareTypeWechatMoments, 65, 10, 63, 10},
                      CutCase{"MomentsContentIsNeverCut", QVShareTypeWechatMoments, 5, 2000, 5, 2000},
                      CutCase{"MomentsEmptyTitleTakesTheContent", QVShareTypeWechatMoments, 0, 40, 40, 40},
                      CutCase{"MomentsTitleFromLongContentIsCut", QVShareTypeWechatMoments, 0, 100, 63, 100},
                      CutCase{"QQTitle128IsWhole", QVShareTypeQQFriend, 128, 10, 128, 10},
                      CutCase{"QQTitle129IsCut", QVShareTypeQQFriend, 129, 10, 127, 10},
                      CutCase{"QQContent512IsWhole", QVShareTypeQQFriend, 5, 512, 5, 512},
                      CutCase{"QQContent513IsCut", QVShareTypeQQFriend, 5, 513, 5, 511},
                      CutCase{"QZoneTitle200IsWhole", QVShareTypeQZone, 200, 10, 200, 10},
                      CutCase{"QZoneTitle201IsCutTo127", QVShareTypeQZone, 201, 10, 127, 10},
                      CutCase{"QZoneContent600IsWhole", QVShareTypeQZone, 5, 600, 5, 600},
                      CutCase{"QZoneContent601IsCutTo511", QVShareTypeQZone, 5, 601, 5, 511}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShareCut, NeverSplitsACharacterOutsideTheBasicPlane) {
  const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xB5");  // two UTF-16 units
  // 62 letters, then the two-unit character at units 62 and 63, then four more, for 68 units in
  // all.
  const QString title = QString(62, 'a') + emoji + "tail";
  // Keeping 63 units would end between the two halves of the surrogate pair, so the cut backs off
  // to 62. Keeping 64 takes the whole character.
  EXPECT_EQ(QVShareHelper::cut(title, 65, 63), QString(62, 'a'));
  EXPECT_EQ(QVShareHelper::cut(title, 65, 64), QString(62, 'a') + emoji);
}

TEST(WeiboText, LeavesRoomForTheLink) {
  const QString site = platform::BuildSettings::current().webBaseUrl;
  struct Case {
    const char* name;
    QString title;
    QString content;
    QString link;
    QString expected;
  };
  const QString link20 = "http://t.cn/abcdefgh";
  ASSERT_EQ(link20.size(), 20);
  // With a 20-unit link, 120 units of text fit, so the limit is 140 units in all. Text over that
  // is cut to 119. A link of 141 units (the 9-unit prefix plus 132) is swapped for the web site
  // address, while a link of exactly 140 leaves room for no text.
  const std::vector<Case> cases = {
      {"long content is cut one short of the room", "", QString(130, 'c'), link20,
       QString(119, 'c') + link20},
      {"content that fits is whole", "", QString(120, 'c'), link20, QString(120, 'c') + link20},
      {"content one over the room", "", QString(121, 'c'), link20, QString(119, 'c') + link20},
      {"empty content takes the title", "歌名", "", link20, "歌名" + link20},
      {"a link of 141 becomes the web site", "", "好歌", "http://x/" + QString(132, 'l'), "好歌" + site},
      {"a link of 140 leaves no room", "", "好歌", "http://x/" + QString(131, 'l'),
       "http://x/" + QString(131, 'l')},
  };
  for (const Case& entry : cases) {
    EXPECT_EQ(QVShareHelper::weiboText(entry.title, entry.content, entry.link), entry.expected) << entry.name;
  }
}

struct TargetCase {
  const char* name;
  int type;
  ShareService service;
  int scene;
  ShareMessage::Kind kind;
};

void PrintTo(const TargetCase& entry, std::ostream* out) { *out << entry.name; }

class ShareTargetTest : public ShareHelperTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(ShareTargetTest, GoesToItsClientAndScene) {
  const TargetCase& entry = GetParam();
  const ShareMessage message = share(entry.type, {"歌名", "简介", "http://t/s/1", {}, "http://img/c.jpg"});
  EXPECT_EQ(message.service, entry.service);
  EXPECT_EQ(message.scene, entry.scene);
  EXPECT_EQ(message.kind, entry.kind);
}

// WeChat friend and Moments use scenes 0 and 1, QQ friend and QZone use scenes 1 and 2. Weibo is
// the only target sent as a picture rather than a web page.
INSTANTIATE_TEST_SUITE_P(Targets, ShareTargetTest,
                         ::testing::Values(TargetCase{"WechatFriend", QVShareTypeWechatFriend,
                                                      ShareService::Wechat, 0, ShareMessage::Kind::WebPage},
                                           TargetCase{"WechatMoments", QVShareTypeWechatMoments,
                                                      ShareService::Wechat, 1, ShareMessage::Kind::WebPage},
                                           TargetCase{"QQFriend", QVShareTypeQQFriend, ShareService::QQ, 1,
                                                      ShareMessage::Kind::WebPage},
                                           TargetCase{"QZone", QVShareTypeQZone, ShareService::QQ, 2,
                                                      ShareMessage::Kind::WebPage},
                                           TargetCase{"Weibo", QVShareTypeWeibo, ShareService::Weibo, 0,
                                                      ShareMessage::Kind::Picture}),
                         [](const auto& info) { return std::string(info.param.name); });

QImage decoded(const QByteArray& data) {
  // The image is converted to one pixel format so comparisons with the RGB32 test images depend
  // only on size and pixels.
  return QImage::fromData(data).convertToFormat(QImage::Format_RGB32);
}

QImage slogan() {
  // The share helper registers its pictures on first use, so call this after
  // a share.
  return QVImages::named("share_slogan").toImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(ShareHelperTest, WebPageFillsInWhatIsMissing) {
  const ShareMessage message =
      share(QVShareTypeWechatFriend, {"", "", "http://t/s/1", {}, "http://img/c.jpg"});
  EXPECT_EQ(message.title, "Tunora");
  EXPECT_EQ(message.description, "来自#Tunora#");
  EXPECT_EQ(message.link, "http://t/s/1");
  EXPECT_TRUE(message.imageUrl.isEmpty()) << "a web page does not use the picture URL";
  EXPECT_TRUE(message.image.isEmpty());
  const QImage thumbnail = decoded(message.thumbnail);
  ASSERT_FALSE(slogan().isNull());
  // The thumbnail bytes are decoded and compared pixel by pixel with the slogan picture.
  EXPECT_EQ(thumbnail, slogan()) << "no picture: the slogan picture stands in";
}

TEST_F(ShareHelperTest, WebPageUsesThePictureAsThumbnail) {
  QImage cover(30, 20, QImage::Format_RGB32);
  cover.fill(Qt::red);
  const ShareMessage message = share(QVShareTypeQZone, {"歌名", "简介", "http://t/s/1", cover, {}});
  EXPECT_EQ(message.title, "歌名");
  EXPECT_EQ(message.description, "简介");
  EXPECT_EQ(decoded(message.thumbnail), cover);
}

TEST_F(ShareHelperTest, WeiboSendsAPictureWithText) {
  QImage cover(40, 40, QImage::Format_RGB32);
  cover.fill(Qt::blue);
  const ShareMessage message =
      share(QVShareTypeWeibo, {"歌名", "好听", "http://t/s/1", cover, "http://img/c.jpg"});
  // Weibo gets the app name as title whatever the content's title is; the description is the text
  // with the link appended.
  EXPECT_EQ(message.title, "Tunora") << "no title is passed to Weibo";
  EXPECT_EQ(message.description, "好听http://t/s/1");
  EXPECT_EQ(message.imageUrl, "http://img/c.jpg");
  EXPECT_TRUE(message.image.startsWith("\xFF\xD8")) << "JPEG";
  // For Weibo the same JPEG bytes serve as image and thumbnail, and the cover keeps its size.
  EXPECT_EQ(message.thumbnail, message.image);
  EXPECT_EQ(decoded(message.image).size(), cover.size());

  const ShareMessage bare = share(QVShareTypeWeibo, {"", "", "", {}, {}});
  EXPECT_EQ(bare.description, "来自#Tunora#");
  // With no picture, the slogan picture is sent, at the slogan's own size.
  EXPECT_EQ(decoded(bare.image).size(), slogan().size());
}

TEST_F(ShareHelperTest, ReportsTheClientsAnswer) {
  struct Case {
    const char* name;
    std::optional<platform::Error> answer;
    bool succeeded;
  };
  for (const Case& entry :
       {Case{"accepted", std::nullopt, true},
        Case{"refused", platform::Error{platform::Error::Kind::Refused, "发送失败", -3}, false}}) {
    SCOPED_TRACE(entry.name);
    client_->answer = entry.answer;
    int successes = 0;
    std::optional<QVAPIError> failure;
    QVShareHelper::shareWithType(
        QVShareTypeQQFriend, {"歌名", "简介", "http://t/s/1", {}, {}}, [&] { ++successes; },
        [&](const QVAPIError& error) { failure = error; });
    EXPECT_EQ(successes, entry.succeeded ? 1 : 0);
    EXPECT_EQ(failure.has_value(), !entry.succeeded);
    if (failure) {
      EXPECT_EQ(failure->domain, "share");
      EXPECT_EQ(failure->code, -3);
      EXPECT_EQ(failure->description(), "发送失败");
    }
  }
}

TEST_F(ShareHelperTest, UnknownTypesSendNothing) {
  // These values match no share type: neither callback runs and the client receives nothing.
  for (const int type : {0, 6, -1}) {
    bool called = false;
    QVShareHelper::shareWithType(
        type, {"歌名", "简介", "http://t/s/1", {}, {}}, [&] { called = true; },
        [&](const QVAPIError&) { called = true; });
    EXPECT_FALSE(called) << type;
  }
  EXPECT_TRUE(client_->sent.empty());
}

// Availability needs the service both installed and supporting the share interface; either alone
// gives false.
TEST_F(ShareHelperTest, AvailabilityNeedsTheClientAndItsInterface) {
  EXPECT_FALSE(QVShareHelper::isWechatAvailable());
  client_->installed = {ShareService::Wechat, ShareService::QQ};
  EXPECT_FALSE(QVShareHelper::isWechatAvailable()) << "installed without the share interface";
  client_->supported = {ShareService::Wechat};
  EXPECT_TRUE(QVShareHelper::isWechatAvailable());
  EXPECT_FALSE(QVShareHelper::isQQAvailable());
  client_->supported << ShareService::QQ;
  EXPECT_TRUE(QVShareHelper::isQQAvailable());
}

class ShareOnTheDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    // Removing the client before setUp leaves the helper registering its services with no client
    // to send to.
    ShareComponent::shared().setClient(nullptr);
    QVShareHelper::setUp();
  }
  void TearDown() override {
    // Restores the Weibo page and the system opener that the cases below change.
    ShareComponent::shared().setWeiboWebShareUrl(platform::BuildSettings::current().weiboShareUrl);
    platform::UrlOpener::setShared(std::make_shared<platform::SystemUrlOpener>());
  }

  // Shares to Weibo; the outcome the helper reported.
  std::optional<QVAPIError> shareToWeibo(const QVShareContent& content) {
    std::optional<QVAPIError> failure;
    bool succeeded = false;
    QVShareHelper::shareWithType(
        QVShareTypeWeibo, content, [&] { succeeded = true; },
        [&](const QVAPIError& error) { failure = error; });
    // Exactly one of the two callbacks must have run.
    EXPECT_NE(succeeded, failure.has_value()) << "one answer, exactly";
    return failure;
  }

  // Installed when the fixture is constructed, so it is in place before SetUp and records every
  // URL the helper hands on.
  std::shared_ptr<tunora::test::RecordingUrlOpener> opener_ = tunora::test::RecordingUrlOpener::install();
};

TEST_F(ShareOnTheDesktop, NoChatClientIsThereAndSendsFail) {
  for (const auto service : {ShareService::Weibo, ShareService::Wechat, ShareService::QQ}) {
    // Registration succeeds without a client, yet the availability checks below still report
    // false.
    EXPECT_TRUE(ShareComponent::shared().isRegistered(service));
  }
  EXPECT_FALSE(QVShareHelper::isWechatAvailable());
  EXPECT_FALSE(QVShareHelper::isQQAvailable());
  for (const int type : {QVShareTypeWechatFriend, QVShareTypeQZone}) {
    std::optional<QVAPIError> failure;
    QVShareHelper::shareWithType(type, {"歌名", "简介", "http://t/s/1", {}, {}}, {},
                                 [&](const QVAPIError& error) { failure = error; });
    ASSERT_TRUE(failure) << type;
    EXPECT_EQ(failure->description(), "未安装客户端");
  }
  EXPECT_TRUE(opener_->opened().isEmpty());
}

TEST_F(ShareOnTheDesktop, WeiboWithoutItsAppOpensTheWebSharePage) {
  ShareComponent::shared().setWeiboWebShareUrl("https://share.example/share.php");
  const QString text = "我在 @TunoraApp 发现了一首歌《a+b & c=d #1》";
  EXPECT_FALSE(shareToWeibo({"", text, "http://t/s/1", {}, "http://img/c.jpg"}));
  ASSERT_EQ(opener_->opened().size(), 1);
  const QUrl opened = opener_->opened().front();
  EXPECT_EQ(opened.toString(QUrl::RemoveQuery), "https://share.example/share.php");
  const QString query = opened.query(QUrl::FullyEncoded);
  // The text holds a literal plus; unencoded, a query reader would take it for a space, so the
  // query must carry it as %2B.
  EXPECT_TRUE(query.contains("%2B") && !query.contains('+'))
      << "a plus would read as a space: " << query.toStdString();
  const QUrlQuery items(opened);
  // The web page gets the text with the link appended as its title, the picture URL as pic, and
  // the app key from the build settings.
  EXPECT_EQ(items.queryItemValue("title", QUrl::FullyDecoded), text + "http://t/s/1");
  EXPECT_EQ(items.queryItemValue("pic", QUrl::FullyDecoded), "http://img/c.jpg");
  EXPECT_EQ(items.queryItemValue("appkey", QUrl::FullyDecoded),
            platform::BuildSettings::current().weiboAppKey);
}

TEST_F(ShareOnTheDesktop, WeiboWebShareFailsWhenNothingOpensIt) {
  struct Case {
    const char* name;
    QString page;
    bool refused;
  };
  for (const Case& entry :
       {Case{"no browser takes it", "https://share.example/share.php", true},
        Case{"no page is set", "", false}, Case{"the page is no web address", "file:///etc/passwd", false}}) {
    SCOPED_TRACE(entry.name);
    ShareComponent::shared().setWeiboWebShareUrl(entry.page);
    // The refusal stays set for the later cases, but those never reach the opener.
    if (entry.refused) opener_->refuse();
    const auto failure = shareToWeibo({"", "好歌", "http://t/s/1", {}, {}});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, ShareComponent::kWebShareFailedCode);
  }
  // One URL in all: only the case with a web address handed anything to the opener.
  EXPECT_EQ(opener_->opened().size(), 1) << "only a web address is handed on";
}

}  // namespace
