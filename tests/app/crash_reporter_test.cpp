#include "LoopbackHttpServer.h"
#include "RefusingLoopbackPort.h"
#include "UiTestHelpers.h"
#include "platform/CrashReporter.h"
#include "platform/HttpTransferLoop.h"
#include "platform/WorkerPool.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <future>
#include <mutex>
#include <vector>

// Defined only in a ThreadSanitizer build.
extern "C" void __tsan_init() __attribute__((weak));

namespace {

// Death tests fork the threaded test process. Under ThreadSanitizer the child
// can hang for good on a lock another thread held at the fork (the runtime
// warns of it) and is stopped when it starts a thread, so these run in the
// other builds only.
#define SKIP_UNDER_THREAD_SANITIZER() \
  if (__tsan_init != nullptr) GTEST_SKIP() << "a forked child under ThreadSanitizer can hang"

using platform::CrashReporter;

void writeReport(const QString& name, const QByteArray& content) {
  QFile file(CrashReporter::reportsFolder() + "/" + name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(content);
}

void clearReports() {
  for (const QString& path : CrashReporter::shared().storedReports()) QFile::remove(path);
}

TEST(CrashReporterDeathTest, AFatalSignalLeavesAReportForTheNextStart) {
  SKIP_UNDER_THREAD_SANITIZER();
  clearReports();
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_DEATH(
      {
        CrashReporter::shared().install();
        std::raise(SIGSEGV);
      },
      "");
  const QStringList reports = CrashReporter::shared().storedReports();
  ASSERT_EQ(reports.size(), 1);
  QFile report(reports.first());
  ASSERT_TRUE(report.open(QIODevice::ReadOnly));
  const QByteArray content = report.readAll();
  EXPECT_TRUE(content.contains("signal=" + QByteArray::number(SIGSEGV))) << content.toStdString();
  EXPECT_TRUE(content.contains("process=")) << content.toStdString();
}

// Recurses until the thread's stack runs out. Each frame hands its buffer to
// the next, so that no frame can be reused; the volatile test never holds
// but keeps the recursion from looking endless to the compiler.
int exhaustStack(volatile char* previous = nullptr) {
  volatile char frame[4096];
  frame[0] = 1;
  if (frame[0] == 0) return previous == nullptr ? 0 : previous[0];
  return exhaustStack(frame) + frame[0];
}

struct OverflowCase {
  const char* thread;
  std::function<void()> overflow;
};

TEST(CrashReporterDeathTest, AThreadThatRunsOutOfStackLeavesAReport) {
  SKIP_UNDER_THREAD_SANITIZER();
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::vector<OverflowCase> cases = {
      {"main", [] { exhaustStack(); }},
      {"worker",
       [] {
         platform::WorkerPool pool(1);
         pool.start([] { exhaustStack(); });
         pool.waitForDone();
       }},
      {"transfer loop",
       [] {
         platform::HttpTransferLoop loop(1);
         std::promise<void> never;
         loop.post([] { exhaustStack(); });
         never.get_future().wait();
       }},
  };
  for (const OverflowCase& overflowCase : cases) {
    clearReports();
    EXPECT_DEATH(
        {
          CrashReporter::shared().install();
          overflowCase.overflow();
        },
        "")
        << overflowCase.thread;
    const QStringList reports = CrashReporter::shared().storedReports();
    ASSERT_EQ(reports.size(), 1) << overflowCase.thread;
    QFile report(reports.first());
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_TRUE(report.readAll().contains("signal=" + QByteArray::number(SIGSEGV))) << overflowCase.thread;
  }
}

// A collector that takes the first report it is sent and refuses the rest.
class CrashCollector {
 public:
  CrashCollector() {
    server_.routes().Post("/crash", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      bodies_.push_back(request.body);
      response.status = bodies_.size() == 1 ? 200 : 500;
    });
    server_.start();
  }
  QString url() const { return server_.baseUrl() + "/crash?key=collector-key"; }
  std::vector<std::string> bodies() const {
    std::lock_guard lock(mutex_);
    return bodies_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> bodies_;
  tunora::test::LoopbackHttpServer server_;
};

TEST(CrashReporter, SendsStoredReportsAndKeepsTheOnesTheCollectorRefused) {
  clearReports();
  writeReport("crash-100-1.txt", "signal=11\n");
  writeReport("crash-200-2.txt", "signal=6\n");
  CrashCollector collector;
  auto& reporter = CrashReporter::shared();
  reporter.setCollectionUrl(collector.url());

  bool finished = false;
  reporter.sendAllStoredReports([&finished] { finished = true; });
  ASSERT_TRUE(tunora::test::waitUntil([&] { return finished; }));

  const auto bodies = collector.bodies();
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_NE(bodies[0], bodies[1]);
  ASSERT_EQ(reporter.storedReports().size(), 1) << "the refused report waits for the next start";
  QFile kept(reporter.storedReports().first());
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll().toStdString(), bodies[1]);
}

TEST(CrashReporter, WithoutACollectorOrWithAnUnreachableOneReportsStay) {
  clearReports();
  writeReport("crash-300-3.txt", "signal=11\n");
  auto& reporter = CrashReporter::shared();
  const tunora::test::RefusingLoopbackPort refusing;
  for (const QString& url : {QString(), refusing.url() + "/crash"}) {
    reporter.setCollectionUrl(url);
    bool finished = false;
    reporter.sendAllStoredReports([&finished] { finished = true; });
    ASSERT_TRUE(tunora::test::waitUntil([&] { return finished; })) << url.toStdString();
    EXPECT_EQ(reporter.storedReports().size(), 1) << url.toStdString();
  }
}

}  // namespace
