#include "LoopbackHttpServer.h"
#include "RefusingLoopbackPort.h"
#include "UiTestHelpers.h"
#include "platform/CrashReporter.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <vector>

namespace {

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
