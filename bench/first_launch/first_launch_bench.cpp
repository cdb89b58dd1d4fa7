// bench_first_launch [launches]   start to first frame: first launch, later launch, hello-world
// (the child modes "app" and "hello" start as the program does, and quit at their first frame)
//
// Each child prints the monotonic clock when its first frame is drawn; the
// parent reads the clock just before starting the child, so a figure covers
// process start, library loading, set-up and the first frame, but not exit.

#include "LoopbackApiServer.h"
#include "app/AppSetup.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kDefaultLaunches = 15;

qint64 monotonicNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Seen before any other filter or handler: the first expose of a window is
// where its first frame is drawn, so a call queued from it runs right after.
class FirstFrameClock : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!seen_ && event->type() == QEvent::Expose && qobject_cast<QWindow*>(watched) != nullptr &&
        static_cast<QWindow*>(watched)->isExposed()) {
      seen_ = true;
      QTimer::singleShot(0, [] {
        std::printf("%lld\n", static_cast<long long>(monotonicNanoseconds()));
        std::fflush(stdout);
        QCoreApplication::quit();
      });
    }
    return false;
  }

 private:
  bool seen_ = false;
};

// Starts as the program's main() does, or shows a hello-world label.
int launchOnce(bool app) {
  FirstFrameClock clock;
  qApp->installEventFilter(&clock);
  if (!app) {
    QLabel hello(QStringLiteral("Hello"));
    hello.resize(375, 667);
    hello.show();
    return QApplication::exec();
  }
  return AppSetup::runApplication();
}

struct Kind {
  const char* name;
  const char* mode;
  bool freshSettings;  // no intro shown yet
  std::vector<double> milliseconds;
};

// Milliseconds from starting the child to its first frame, or a negative
// number when it printed no time.
double timeLaunch(const char* mode, const QProcessEnvironment& environment) {
  QProcess child;
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::SeparateChannels);
  child.setStandardErrorFile(QProcess::nullDevice());
  const qint64 start = monotonicNanoseconds();
  child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode)});
  child.waitForFinished(30000);
  const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
  bool ok = false;
  const qint64 frame = lines.last().trimmed().toLongLong(&ok);
  return ok ? static_cast<double>(frame - start) / 1e6 : -1;
}

int compare(int launches) {
  QTemporaryDir root;
  tunora::test::LoopbackApiServer api;
  QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
  base.insert("QT_QPA_PLATFORM", "offscreen");
  base.insert("TUNORA_API_BASE_URL", QString::fromStdString(api.baseUrl()));
  base.insert("TUNORA_API_KEY", QString::fromStdString(api.credentials().key));
  base.insert("TUNORA_API_SECRET", QString::fromStdString(api.credentials().secret));
  base.insert("TUNORA_APP_VERSION", QString::fromStdString(api.credentials().appVersion));
  base.insert("XDG_DATA_HOME", root.filePath("data"));
  base.insert("XDG_CACHE_HOME", root.filePath("cache"));
  base.insert("XDG_CONFIG_HOME", root.filePath("config"));

  std::vector<Kind> kinds = {{"hello-world", "hello", false, {}},
                             {"first launch", "app", true, {}},
                             {"later launch", "app", false, {}}};
  // One launch of each, not counted: it leaves the intro shown in the shared
  // settings and warms the file caches.
  for (const Kind& kind : kinds) timeLaunch(kind.mode, base);

  // In turn, so that a drift of the machine's speed touches all alike.
  for (int round = 0; round < launches; ++round) {
    for (Kind& kind : kinds) {
      QProcessEnvironment environment = base;
      QTemporaryDir fresh(root.filePath("fresh-XXXXXX"));
      if (kind.freshSettings) environment.insert("XDG_CONFIG_HOME", fresh.path());
      const double milliseconds = timeLaunch(kind.mode, environment);
      if (milliseconds < 0) {
        std::fprintf(stderr, "%s: the child printed no first-frame time\n", kind.name);
        return 1;
      }
      kind.milliseconds.push_back(milliseconds);
    }
  }

  const double hello = median(kinds[0].milliseconds);
  std::printf("start to first frame, median of %d launches each\n", launches);
  for (const Kind& kind : kinds) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < kind.milliseconds.size(); ++i) {
      ratios.push_back(kind.milliseconds[i] / kinds[0].milliseconds[i]);
    }
    const auto [low, high] = std::minmax_element(kind.milliseconds.begin(), kind.milliseconds.end());
    std::printf("  %-13s %7.1f ms (min %.1f, max %.1f)  %.2fx hello-world (median of pairs %.2fx)\n",
                kind.name, median(kind.milliseconds), *low, *high, median(kind.milliseconds) / hello,
                median(ratios));
  }
  std::printf("goal: first launch <= 1.5x hello-world\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (mode == "app" || mode == "hello") {
    QApplication application(argc, argv);
    return launchOnce(mode == "app");
  }
  bool ok = true;
  const int launches = mode.isEmpty() ? kDefaultLaunches : mode.toInt(&ok);
  if (!ok || launches < 1) {
    std::fprintf(stderr, "usage: bench_first_launch [launches]\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  return compare(launches);
}
