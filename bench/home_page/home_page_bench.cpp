// bench_home_page scroll        time per scroll step and per frame on /home
// bench_home_page first-paint   /home's first frame against a hello-world window
// (the child modes "home" and "hello" show one window and quit at its first frame)

#include "LoopbackApiServer.h"
#include "LoopbackFileServer.h"
#include "Percentiles.h"
#include "PngFixture.h"
#include "UiTestHelpers.h"
#include "UseLoopbackApi.h"
#include "app/AppSetup.h"
#include "listening/QVHomeVC.h"
#include "main/isolated_environment.h"
#include "platform/ui/Window.h"
#include "screens/QVPortraitNavigationController.h"
#include "screens/ScreenRouter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using bench::percentile;

constexpr int kSongs = 1000;
// Song i takes cover i % 40, so each cover is shared by 25 songs.
constexpr int kCovers = 40;
constexpr int kSteps = 600;
// Points moved per scroll step.
constexpr double kStep = 7;
// Launches per mode in medianLaunch.
constexpr int kLaunches = 15;

// 1,000 songs in one answer, each with one of 40 covers on the file host.
void serveSongs(tunora::test::LoopbackApiServer& api, tunora::test::LoopbackFileServer& files) {
  std::vector<QString> covers;
  for (int i = 0; i < kCovers; ++i) {
    // Hues step by 9, from 0 to 351, so the 40 covers differ in colour.
    covers.push_back(files.serve(QStringLiteral("/cover%1.png").arg(i),
                                 tunora::test::pngOf(QSize(340, 340), QColor::fromHsv(i * 9, 160, 200)),
                                 "image/png"));
  }
  nlohmann::json songs = nlohmann::json::array();
  for (int i = 0; i < kSongs; ++i) {
    songs.push_back(
        {{"_id", "s" + std::to_string(i)},
         {"name", "歌 " + std::to_string(i)},
         {"playCount", i * 7},
         {"tune", {{"_id", "t1"}, {"name", "山海之间"}}},
         {"cover", {{"_id", "c" + std::to_string(i)}, {"url", covers[i % kCovers].toStdString()}}}});
  }
  // The whole list comes in one answer to "song"; "common/config" gets an empty array.
  api.reply("GET", "song", tunora::test::ApiReply::envelope(songs));
  api.reply("GET", "common/config", tunora::test::ApiReply::envelope(nlohmann::json::array()));
}

int scroll() {
  tunora::test::LoopbackApiServer api;
  tunora::test::LoopbackFileServer files;
  // The in-process screens reach the loopback server through useApi. firstPaint instead hands its
  // children the server's address and credentials in the environment.
  tunora::test::UseLoopbackApi useApi(api);
  serveSongs(api, files);

  platform::ui::Window window;
  auto* home = new QVHomeVC;
  window.setRootScreen(new QVPortraitNavigationController(home));
  window.makeKeyAndVisible();
  platform::ui::CollectionView* grid = home->collectionView();
  // Section 1 holds the songs; the wait gives up after 20 s.
  if (!tunora::test::waitUntil([&] { return grid->numberOfItemsInSection(1) == kSongs; },
                               std::chrono::seconds(20))) {
    std::fprintf(stderr, "the songs did not arrive\n");
    return 1;
  }
  // One pass to fetch every cover, so the measured passes show pictures.
  const double end = grid->maximumOffset().y();
  // Strides of 300 pt touch every part of the grid, so each cover is requested before timing.
  for (double y = 0; y < end; y += 300) {
    grid->setContentOffset({0, y});
    QCoreApplication::processEvents();
  }
  // Each cover is fetched once and handed to its cells.
  if (!tunora::test::waitUntil([&] { return files.requestCount() >= kCovers; }, std::chrono::seconds(20)) ||
      !tunora::test::waitForMainQueue()) {
    std::fprintf(stderr, "the covers did not arrive\n");
    return 1;
  }

  QWidget* top = window.rootScreen()->view()->window();
  std::vector<double> steps;
  std::vector<double> frames;
  double y = 0;
  QElapsedTimer timer;
  for (int i = 0; i < kSteps; ++i) {
    // Moves down 7 pt and jumps back to the top when the next step would reach the end: with end
    // 100, y 98 becomes 0.
    y = y + kStep < end ? y + kStep : 0;
    timer.start();
    grid->setContentOffset({0, y});
    // The step figure stops before drawing. The timer is not restarted, so each frame figure
    // includes its step, the synchronous repaint and the pending events.
    const double step = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    top->repaint();
    QCoreApplication::processEvents();
    frames.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    steps.push_back(step);
  }
  std::printf("home grid of %d songs, %d steps of %.0f pt\n", kSongs, kSteps, kStep);
  std::printf("scroll step   p50 %.3f ms  p95 %.3f ms\n", percentile(steps, 0.5), percentile(steps, 0.95));
  std::printf("frame         p50 %.3f ms  p95 %.3f ms  (goal p95 <= 8 ms)\n", percentile(frames, 0.5),
              percentile(frames, 0.95));
  return 0;
}

// Shows one window, draws its first frame in full, and quits.
int showOnce(bool home) {
  std::unique_ptr<QWidget> hello;
  std::unique_ptr<platform::ui::Window> window;
  QWidget* top = nullptr;
  if (home) {
    // Only the /home child sets up the application; the hello child stays a bare label.
    AppSetup::configureApplication();
    window = std::make_unique<platform::ui::Window>();
    auto screen = ScreenRouter::shared().screenForRoute(QStringLiteral("/home"));
    // The navigation controller takes the screen the router released.
    window->setRootScreen(new QVPortraitNavigationController(screen.release()));
    window->makeKeyAndVisible();
    top = window->rootScreen()->view()->window();
  } else {
    hello = std::make_unique<QLabel>(QStringLiteral("Hello"));
    hello->resize(375, 667);
    hello->show();
    top = hello.get();
  }
  // Queued with delay 0, this runs once exec starts the loop after the window is shown. repaint
  // forces a full draw before the quit.
  QTimer::singleShot(0, top, [top] {
    top->repaint();
    QCoreApplication::quit();
  });
  return QApplication::exec();
}

// Median wall time of `launches` runs of this program in `mode`.
double medianLaunch(const QString& mode, const QProcessEnvironment& environment) {
  std::vector<double> times;
  for (int i = 0; i < kLaunches; ++i) {
    QProcess child;
    child.setProcessEnvironment(environment);
    // The child's error output is passed to ours, so its messages stay visible.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    // The child is this same executable in mode "home" or "hello", so each figure covers process
    // start, set-up, first frame and exit.
    child.start(QCoreApplication::applicationFilePath(), {mode});
    child.waitForFinished(20000);
    times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  return percentile(times, 0.5);
}

int firstPaint() {
  tunora::test::LoopbackApiServer api;
  tunora::test::LoopbackFileServer files;
  serveSongs(api, files);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("TUNORA_API_BASE_URL", QString::fromStdString(api.baseUrl()));
  environment.insert("TUNORA_API_KEY", QString::fromStdString(api.credentials().key));
  environment.insert("TUNORA_API_SECRET", QString::fromStdString(api.credentials().secret));
  environment.insert("TUNORA_APP_VERSION", QString::fromStdString(api.credentials().appVersion));
  // All hello launches run before all /home launches.
  const double hello = medianLaunch("hello", environment);
  const double home = medianLaunch("home", environment);
  // The ratio is /home over hello-world: 60 ms against 40 ms prints 1.50x.
  std::printf(
      "first frame, median of %d launches: hello-world %.1f ms, /home %.1f ms, ratio %.2fx (goal <= 1.5x)\n",
      kLaunches, hello, home, home / hello);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  tunora::test::IsolatedEnvironment environment;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  // With no argument, the scroll mode runs.
  const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("scroll");
  // These are the child modes that medianLaunch starts.
  if (mode == "home" || mode == "hello") return showOnce(mode == "home");
  if (mode == "first-paint") return firstPaint();
  if (mode == "scroll") return scroll();
  std::fprintf(stderr, "usage: bench_home_page [scroll|first-paint]\n");
  return 2;
}
