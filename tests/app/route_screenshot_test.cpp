#include "app/RouteScreenshot.h"
#include "platform/NetworkActivityIndicator.h"
#include "ui/QVBaseVC.h"
#include "ui/ScreenRouter.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// A screen whose "request" runs for `loadMs` after it appears (forever when negative).
template <int loadMs>
class LoadingScreen : public QVBaseVC {
 protected:
  void viewDidLoad() override {
    QVBaseVC::viewDidLoad();
    setTitle("截图");
  }
  void viewDidAppear(bool /*animated*/) override {
    platform::NetworkActivityIndicator::shared().setVisible(true);
    if (loadMs >= 0) {
      QTimer::singleShot(loadMs, [] { platform::NetworkActivityIndicator::shared().setVisible(false); });
    }
  }
};

class RouteScreenshotTest : public testing::Test {
 protected:
  void SetUp() override {
    ScreenRouter::shared().registerRoute<LoadingScreen<800>>("/shot/slow", "SlowScreen");
    ScreenRouter::shared().registerRoute<LoadingScreen<-1>>("/shot/endless", "EndlessScreen");
    ASSERT_TRUE(folder_.isValid());
  }
  void TearDown() override { platform::NetworkActivityIndicator::shared().setVisible(false); }

  QTemporaryDir folder_;
};

TEST_F(RouteScreenshotTest, WaitsForTheScreensRequestsAndSavesTheWindow) {
  const QString path = folder_.filePath("slow.png");
  QElapsedTimer timer;
  timer.start();
  const auto error = RouteScreenshot::capture("/shot/slow", path, {600ms, 10000ms});
  const qint64 took = timer.elapsed();

  ASSERT_FALSE(error.has_value()) << error->toStdString();
  EXPECT_GE(took, 800 + 600);
  EXPECT_LT(took, 10000);
  const QImage shot(path);
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.size(), QSize(375, 667));
  EXPECT_EQ(QColor(shot.pixel(5, 40)), QColor(0x1A, 0x1B, 0x1F)) << "the navigation bar";
  EXPECT_EQ(QColor(shot.pixel(187, 500)), QColor(235, 241, 241)) << "the screen's background";
}

TEST_F(RouteScreenshotTest, GivesUpWaitingAfterTheLongestWait) {
  const QString path = folder_.filePath("endless.png");
  QElapsedTimer timer;
  timer.start();
  const auto error = RouteScreenshot::capture("/shot/endless", path, {300ms, 1000ms});
  EXPECT_FALSE(error.has_value());
  EXPECT_GE(timer.elapsed(), 1000);
  EXPECT_LT(timer.elapsed(), 5000);
  EXPECT_FALSE(QImage(path).isNull());
}

TEST_F(RouteScreenshotTest, ReportsARouteWithoutScreenAndAnUnwritablePicture) {
  const auto noScreen = RouteScreenshot::capture("/shot/none", folder_.filePath("none.png"), {});
  ASSERT_TRUE(noScreen.has_value());
  EXPECT_TRUE(noScreen->contains("/shot/none"));
  EXPECT_FALSE(QFile::exists(folder_.filePath("none.png")));

  const auto unwritable =
      RouteScreenshot::capture("/shot/slow", folder_.filePath("missing/folder/x.png"), {100ms, 100ms});
  ASSERT_TRUE(unwritable.has_value());
  EXPECT_TRUE(unwritable->contains("missing/folder/x.png"));
}

}  // namespace
