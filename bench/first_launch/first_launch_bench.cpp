// bench_first_launch [rounds [program]]   start to first frame: the program against hello-world
//
// Each round starts three processes in turn: bench_first_launch_hello (a
// window with one label, Qt Widgets only: the anchor) and the program (tunora
// of this build unless another is named) on a first launch, with the intro
// shown, and on a later launch. A clock preloaded into each child prints the
// monotonic clock when its first frame is drawn and the number of shared
// libraries loaded by then; the parent reads the clock just before starting
// the child, so a figure covers process start, library loading, set-up and
// the first frame, but not exit. The program's launches are reported as
// ratios to the anchor's launch of the same round. On one core:
//   taskset -c 2 build/bin/bench_first_launch 15

#include "LoopbackApiServer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kDefaultRounds = 15;

qint64 monotonicNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct Spread {
  double median = 0, low = 0, high = 0;
};

Spread spread(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  const double median = values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
  return {median, values.front(), values.back()};
}

struct Launch {
  double milliseconds = 0;
  int libraries = 0;
};

struct Kind {
  const char* name;
  QString program;
  bool freshSettings;  // no intro shown yet
  const char* goal;    // against the anchor, or none
  std::vector<Launch> launches;
};

// Starts `program` and reads what it printed at its first frame; nothing when
// it printed no time.
std::optional<Launch> timeLaunch(const QString& program, const QProcessEnvironment& environment) {
  QProcess child;
  child.setProcessEnvironment(environment);
  child.setStandardErrorFile(QProcess::nullDevice());
  const qint64 start = monotonicNanoseconds();
  child.start(program, {});
  if (!child.waitForFinished(30000)) {
    child.kill();
    child.waitForFinished();
    return std::nullopt;
  }
  // The clock's line, "first-frame NANOSECONDS LIBRARIES", among whatever the child printed.
  for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> fields = line.trimmed().split(' ');
    bool timeOk = false, countOk = false;
    const qint64 frame = fields.value(1).toLongLong(&timeOk);
    const int libraries = fields.value(2).toInt(&countOk);
    if (fields.size() == 3 && fields[0] == "first-frame" && timeOk && countOk) {
      return Launch{static_cast<double>(frame - start) / 1e6, libraries};
    }
  }
  return std::nullopt;
}

void report(const Kind& kind, const Kind& anchor) {
  std::vector<double> milliseconds, libraries, ratios;
  for (std::size_t i = 0; i < kind.launches.size(); ++i) {
    milliseconds.push_back(kind.launches[i].milliseconds);
    libraries.push_back(kind.launches[i].libraries);
    ratios.push_back(kind.launches[i].milliseconds / anchor.launches[i].milliseconds);
  }
  const Spread time = spread(milliseconds), loaded = spread(libraries), ratio = spread(ratios);
  std::printf("  %-13s %7.1f ms (%6.1f to %6.1f)  %4.0f libraries", kind.name, time.median, time.low,
              time.high, loaded.median);
  if (loaded.low != loaded.high) std::printf(" (%.0f to %.0f)", loaded.low, loaded.high);
  if (kind.goal != nullptr) {
    std::printf("  %.2fx hello-world (%.2fx to %.2fx), goal %s", ratio.median, ratio.low, ratio.high,
                kind.goal);
  }
  std::printf("\n");
}

int compare(int rounds, const QString& program) {
  QTemporaryDir root;
  tunora::test::LoopbackApiServer api;
  QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
  // Both are drawn by the same platform plugin: off-screen unless another is asked for.
  if (!base.contains("QT_QPA_PLATFORM")) base.insert("QT_QPA_PLATFORM", "offscreen");
  base.insert("TUNORA_API_BASE_URL", QString::fromStdString(api.baseUrl()));
  base.insert("TUNORA_API_KEY", QString::fromStdString(api.credentials().key));
  base.insert("TUNORA_API_SECRET", QString::fromStdString(api.credentials().secret));
  base.insert("TUNORA_APP_VERSION", QString::fromStdString(api.credentials().appVersion));
  base.insert("XDG_DATA_HOME", root.filePath("data"));
  base.insert("XDG_CACHE_HOME", root.filePath("cache"));
  base.insert("XDG_CONFIG_HOME", root.filePath("config"));
  base.insert("LD_PRELOAD", TUNORA_FIRST_FRAME_CLOCK);

  std::vector<Kind> kinds = {{"hello-world", TUNORA_HELLO_PROGRAM, false, nullptr, {}},
                             {"first launch", program, true, "<= 1.5x", {}},
                             {"later launch", program, false, "<= 1.3x", {}}};
  // One launch of each, not counted: it leaves the intro shown in the shared
  // settings and warms the file caches.
  for (const Kind& kind : kinds) timeLaunch(kind.program, base);

  for (int round = 0; round < rounds; ++round) {
    // Forwards and backwards in turn, so that neither the anchor nor the
    // program always runs right after the other.
    std::vector<Kind*> order;
    for (Kind& kind : kinds) order.push_back(&kind);
    if (round % 2 == 1) std::reverse(order.begin(), order.end());
    for (Kind* kind : order) {
      QProcessEnvironment environment = base;
      QTemporaryDir fresh(root.filePath("fresh-XXXXXX"));
      if (kind->freshSettings) environment.insert("XDG_CONFIG_HOME", fresh.path());
      const std::optional<Launch> launch = timeLaunch(kind->program, environment);
      if (!launch) {
        std::fprintf(stderr, "%s: %s printed no first-frame time\n", kind->name, qPrintable(kind->program));
        return 1;
      }
      kind->launches.push_back(*launch);
    }
  }

  std::printf("start to first frame, median (range) of %d rounds, each program in turn\n", rounds);
  for (const Kind& kind : kinds) report(kind, kinds.front());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  bool ok = true;
  const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt(&ok) : kDefaultRounds;
  if (!ok || rounds < 1 || argc > 3) {
    std::fprintf(stderr, "usage: bench_first_launch [rounds [program]]\n");
    return 2;
  }
  return compare(rounds, argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(TUNORA_PROGRAM));
}
