/*
 * Runs SystemUrlOpener with an opener script on PATH that exits with a chosen code, or with no
 * opener at all. Each case checks what openUrl returns and that the failure is posted on the
 * default notification center with the URL under kUrlKey.
 */
#include "platform/NotificationCenter.h"
#include "platform/UrlOpener.h"

#include "MainQueue.h"
#include "OwnPath.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace platform {
namespace {

using tunora::test::waitUntil;

struct OpenFailureCase {
  std::string name;
  std::optional<QByteArray> opener;  // none: no opener on PATH
  bool handedOver;                   // what openUrl answers
};

class UrlOpenerFailures : public ::testing::TestWithParam<OpenFailureCase> {};

// xdg-open answers 3 when the desktop has no program for the URL, 4 when the
// program it found failed.
TEST_P(UrlOpenerFailures, AnOpenerThatCannotStartABrowserIsReportedWithTheAddress) {
  tunora::test::OwnPath path;
  if (GetParam().opener) path.putOpener(*GetParam().opener);
  std::optional<QUrl> reported;
  const auto observation = NotificationCenter::defaultCenter().addObserver(
      UrlOpener::kOpenFailedNotification,
      [&](const Notification& note) { reported = note.userInfo.value(UrlOpener::kUrlKey).toUrl(); });
  const QUrl url(QStringLiteral("http://127.0.0.1:9/agreement?lang=zh"));

  // openUrl returns true once an opener was started, even if it then fails; only a missing opener
  // makes it false.
  EXPECT_EQ(SystemUrlOpener().openUrl(url), GetParam().handedOver);
  // The notification can arrive after openUrl returns, so the test waits for it before comparing
  // its URL.
  ASSERT_TRUE(waitUntil([&] { return reported.has_value(); }));
  EXPECT_EQ(*reported, url);
}

INSTANTIATE_TEST_SUITE_P(
    Openers, UrlOpenerFailures,
    ::testing::Values(OpenFailureCase{"NoProgramForTheUrl", QByteArray("exit 3\n"), true},
                      OpenFailureCase{"BrowserFailed", QByteArray("exit 4\n"), true},
                      OpenFailureCase{"NoOpenerAtAll", std::nullopt, false}),
    [](const ::testing::TestParamInfo<OpenFailureCase>& info) { return info.param.name; });

}  // namespace
}  // namespace platform
