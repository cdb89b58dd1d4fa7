/*
 * Tests RouteScreenshot::capture against fake screens registered on the shared ScreenRouter. One
 * screen turns the network activity indicator on for a set time and then shows a coloured band;
 * another leaves it on for good. The tests expect capture to return only after the indicator has
 * stayed off for the quiet period, to give up at the longest wait, and to save the window as an
 * image. They also expect an error text, and no picture, for an unknown route or an unwritable
 * path.
 */
#include "app/RouteScreenshot.h"
#include "platform/NetworkActivityIndicator.h"
#include "screens/QVBaseVC.h"
#include "screens/ScreenRouter.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The moment the slow screen's request ended, on one clock for the test.
QElapsedTimer& testClock() {
  // Started on first use and shared by the screens and the tests, so requestEndedAt and the test's
  // own readings can be subtracted directly.
  static QElapsedTimer clock = [] {
    QElapsedTimer started;
    started.start();
    return started;
  }();
  return clock;
}
// Stays -1 until a slow screen's timer fires; SetUp resets it before each test.
qint64 requestEndedAt = -1;

const QColor kLoadedColour(200, 30, 90);

// A screen whose "request" runs for `loadMs` after it appears (forever when
// negative); when it ends, a band in the loaded colour shows.
template <int loadMs>
class LoadingScreen : public QVBaseVC {
 protected:
  void viewDidLoad() override {
    QVBaseVC::viewDidLoad();
    setTitle("截图");
    loaded_ = new QWidget(view());
    // The band spans y 300 to 400 across the 375-wide view, so the pixel checked at (187, 370)
    // lies inside it.
    loaded_->setGeometry(0, 300, 375, 100);
    loaded_->setAutoFillBackground(true);
    QPalette colours = loaded_->palette();
    colours.setColor(QPalette::Window, kLoadedColour);
    loaded_->setPalette(colours);
    loaded_->hide();
  }
  // The indicator goes on at every appearance. With loadMs 300 a timer later shows the band,
  // records the time and turns the indicator off; with -1 it stays on.
  void viewDidAppear(bool /*animated*/) override {
    platform::NetworkActivityIndicator::shared().setVisible(true);
    if (loadMs < 0) return;
    // With the band as the timer's context object, the callback is dropped if the band is
    // destroyed before it fires.
    QTimer::singleShot(loadMs, loaded_, [band = loaded_] {
      band->show();
      requestEndedAt = testClock().elapsed();
      platform::NetworkActivityIndicator::shared().setVisible(false);
    });
  }

 private:
  QWidget* loaded_ = nullptr;
};

class RouteScreenshotTest : public testing::Test {
 protected:
  void SetUp() override {
    // Both routes are registered on the shared router before each test's capture looks them up.
    ScreenRouter::shared().registerRoute<LoadingScreen<300>>("/shot/slow", "SlowScreen");
    ScreenRouter::shared().registerRoute<LoadingScreen<-1>>("/shot/endless", "EndlessScreen");
    ASSERT_TRUE(folder_.isValid());
    requestEndedAt = -1;
  }
  // Turns the indicator off so that an endless screen cannot keep it on into the next test.
  void TearDown() override { platform::NetworkActivityIndicator::shared().setVisible(false); }

  QTemporaryDir folder_;
};

TEST_F(RouteScreenshotTest, WaitsForTheScreensRequestsAndSavesTheWindow) {
  const QString path = folder_.filePath("slow.png");
  // Long enough never to be reached: the capture must end on the quiet period.
  constexpr auto kMaxWait = 120000ms;
  const qint64 started = testClock().elapsed();
  // The options are the quiet period and then the longest wait: 600ms and 120s here.
  const auto error = RouteScreenshot::capture("/shot/slow", path, {600ms, kMaxWait});
  const qint64 returned = testClock().elapsed();

  ASSERT_FALSE(error.has_value()) << error->toStdString();
  ASSERT_GE(requestEndedAt, started) << "the request ended during the capture";
  // With a 300ms request and a 600ms quiet period, capture should return at least 600ms after the
  // band appeared, so about 900ms after it started.
  EXPECT_GE(returned - requestEndedAt, 600) << "quiet for the whole quiet period after the request";
  EXPECT_LT(returned - started, kMaxWait.count());
  const QImage shot(path);
  ASSERT_FALSE(shot.isNull());
  // A 375 by 667 window: the navigation bar's dark colour at y 40, and the screen background below
  // the band at y 500.
  EXPECT_EQ(shot.size(), QSize(375, 667));
  EXPECT_EQ(QColor(shot.pixel(5, 40)), QColor(0x1A, 0x1B, 0x1F)) << "the navigation bar";
  EXPECT_EQ(QColor(shot.pixel(187, 500)), QColor(235, 241, 241)) << "the screen's background";
  EXPECT_EQ(QColor(shot.pixel(187, 370)), kLoadedColour) << "drawn after the request ended";
}

TEST_F(RouteScreenshotTest, GivesUpWaitingAfterTheLongestWait) {
  const QString path = folder_.filePath("endless.png");
  QElapsedTimer timer;
  timer.start();
  // The endless screen never turns the indicator off, so only the 1000ms longest wait can end
  // capture. The 5000ms bound still catches a wait that never ends.
  const auto error = RouteScreenshot::capture("/shot/endless", path, {300ms, 1000ms});
  EXPECT_FALSE(error.has_value());
  EXPECT_GE(timer.elapsed(), 1000);
  EXPECT_LT(timer.elapsed(), 5000);
  // Even after giving up, capture reports no error and still saves the window.
  EXPECT_FALSE(QImage(path).isNull());
}

TEST_F(RouteScreenshotTest, ReportsARouteWithoutScreenAndAnUnwritablePicture) {
  // Empty options suffice because no screen opens. The error must name the route, and no file may
  // appear.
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
