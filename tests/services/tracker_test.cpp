/*
 * Tests AnalyticsClient, which turns page views and events into JSON records with a type, name,
 * time and optional parameters. Without a collector URL, records are appended to a local log file.
 * With one, they go to a queue file and are posted in batches once start is called, and accepted
 * records leave the queue. The helpers read the line files back and reduce records to (type, name)
 * pairs so order can be compared. The last test drives QVTracker, which reports through the shared
 * client.
 */
#include "services/QVTracker.h"

#include "LoopbackCollector.h"
#include "RefusingLoopbackPort.h"
#include "platform/AnalyticsClient.h"
#include "platform/FilePlaces.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using platform::AnalyticsClient;
using platform::AnalyticsConfig;
using tunora::test::LoopbackCollector;

namespace {

using Kinds = std::vector<std::pair<QString, QString>>;

QJsonArray readJsonLines(const QString& path) {
  QJsonArray lines;
  QFile file(path);
  // A missing file gives an empty array, so polls can start before the client has written
  // anything.
  if (!file.open(QIODevice::ReadOnly)) return lines;
  while (!file.atEnd()) lines.append(QJsonDocument::fromJson(file.readLine()).object());
  return lines;
}

// The (type, name) pairs of a list of records, for order checks.
Kinds kinds(const QJsonArray& records) {
  Kinds result;
  for (const auto& record : records) {
    // A record without type or name gives empty strings in the pair.
    result.emplace_back(record[QStringLiteral("type")].toString(), record[QStringLiteral("name")].toString());
  }
  return result;
}

QJsonArray allPostedRecords(const LoopbackCollector& collector) {
  QJsonArray records;
  for (const auto& batch : collector.batches()) {
    for (const auto& record : batch[QStringLiteral("records")].toArray()) records.append(record);
  }
  return records;
}

const Kinds kThreeRecords = {{"page_begin", "home"}, {"event", "song_play"}, {"page_end", "home"}};

void recordThree(AnalyticsClient& client) {
  client.beginPageView("home");
  client.event("song_play", {{"songId", "42"}, {"from", "grid"}});
  client.endPageView("home");
}

class AnalyticsClientTest : public ::testing::Test {
 protected:
  std::unique_ptr<AnalyticsClient> newClient(const QString& collectorUrl) const {
    // Every client made here writes its files into the same temporary folder. A second client
    // therefore acts as the next run of the app over the same files.
    return std::make_unique<AnalyticsClient>(AnalyticsConfig{collectorUrl, folder_.path()});
  }
  QString path(const QString& name) const { return folder_.path() + "/" + name; }

  QTemporaryDir folder_;
};

TEST_F(AnalyticsClientTest, WithoutCollectorRecordsAreAppendedToTheLocalLog) {
  auto client = newClient({});
  recordThree(*client);
  client.reset();  // drains the worker

  const QJsonArray lines = readJsonLines(path(AnalyticsClient::kLogFileName));
  EXPECT_EQ(kinds(lines), kThreeRecords);
  EXPECT_EQ(lines[1][QStringLiteral("parameters")].toObject(),
            (QJsonObject{{"songId", "42"}, {"from", "grid"}}));
  EXPECT_FALSE(lines[0].toObject().contains("parameters")) << "page views carry no parameters";
  EXPECT_GT(lines[0][QStringLiteral("time")].toDouble(), 1.7e12) << "milliseconds since 1970";
  // With no collector, nothing is queued, and records go only to the log.
  EXPECT_FALSE(QFile::exists(path(AnalyticsClient::kQueueFileName)));

  auto nextRun = newClient({});
  nextRun->event("share");
  nextRun.reset();
  // The second run appends to the three earlier lines instead of replacing them: 3 + 1 = 4.
  EXPECT_EQ(readJsonLines(path(AnalyticsClient::kLogFileName)).size(), 4) << "a later run appends";
}

TEST_F(AnalyticsClientTest, StartedClientPostsRecordsToTheCollector) {
  LoopbackCollector collector;
  auto client = newClient(collector.url());
  client->start("APPKEY", "App Store");
  recordThree(*client);
  // Posting happens in the background, so the test polls for up to ten seconds for all three
  // records.
  ASSERT_TRUE(QTest::qWaitFor([&] { return allPostedRecords(collector).size() == 3; }, 10000));

  EXPECT_EQ(kinds(allPostedRecords(collector)), kThreeRecords);
  const QJsonObject batch = collector.batches().front();
  EXPECT_EQ(batch["appKey"].toString(), "APPKEY");
  EXPECT_EQ(batch["channel"].toString(), "App Store");
  client.reset();
  // Once the collector has accepted the records, neither the queue nor a log file remains.
  EXPECT_FALSE(QFile::exists(path(AnalyticsClient::kQueueFileName))) << "accepted records leave the queue";
  EXPECT_FALSE(QFile::exists(path(AnalyticsClient::kLogFileName)));
}

TEST_F(AnalyticsClientTest, RecordsBeforeStartWaitForIt) {
  LoopbackCollector collector;
  auto client = newClient(collector.url());
  recordThree(*client);
  // The records wait in the queue file; a started client would have sent
  // them on from there.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return readJsonLines(path(AnalyticsClient::kQueueFileName)).size() == 3; }, 10000));
  // Before start nothing is posted, even though a collector URL is set.
  EXPECT_EQ(collector.requestCount(), 0);
  EXPECT_FALSE(client->isStarted());

  client->start("APPKEY", "App Store");
  EXPECT_TRUE(client->isStarted());
  EXPECT_EQ(client->channel(), "App Store");
  ASSERT_TRUE(QTest::qWaitFor([&] { return allPostedRecords(collector).size() == 3; }, 10000));
  EXPECT_EQ(kinds(allPostedRecords(collector)), kThreeRecords);
}

struct CollectorOutage {
  const char* name;
  bool reachable;  // false: nothing listens; true: the collector answers 503
};

void PrintTo(const CollectorOutage& outage, std::ostream* out) { *out << outage.name; }

class AnalyticsOutageTest : public AnalyticsClientTest,
                            public ::testing::WithParamInterface<CollectorOutage> {};

TEST_P(AnalyticsOutageTest, NothingIsLostAndTheQueueIsSentAtTheNextStart) {
  LoopbackCollector collector;
  collector.setAvailable(false);
  const tunora::test::RefusingLoopbackPort refusing;
  // Unreachable uses a port that refuses connections; Refusing uses the collector switched to
  // answer 503.
  const QString downUrl = GetParam().reachable ? collector.url() : refusing.url() + "/collect";

  auto client = newClient(downUrl);
  client->start("APPKEY", "App Store");
  recordThree(*client);
  client.reset();
  // All three records survive the failed run in the queue file, in the order they were made.
  EXPECT_EQ(kinds(readJsonLines(path(AnalyticsClient::kQueueFileName))), kThreeRecords);
  if (GetParam().reachable) {
    EXPECT_EQ(collector.requestCount(), 1) << "after one refusal the run stops posting";
  }

  collector.setAvailable(true);
  auto nextRun = newClient(collector.url());
  nextRun->start("APPKEY", "App Store");
  nextRun->event("after_restart");
  // The next run posts the three queued records before the new one, four in all.
  ASSERT_TRUE(QTest::qWaitFor([&] { return allPostedRecords(collector).size() == 4; }, 10000));
  Kinds expected = kThreeRecords;
  expected.emplace_back("event", "after_restart");
  EXPECT_EQ(kinds(allPostedRecords(collector)), expected);
  nextRun.reset();
  EXPECT_FALSE(QFile::exists(path(AnalyticsClient::kQueueFileName)));
}

INSTANTIATE_TEST_SUITE_P(Outages, AnalyticsOutageTest,
                         ::testing::Values(CollectorOutage{"Unreachable", false},
                                           CollectorOutage{"Refusing", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnalyticsClientTest, ALineCutShortByACrashNeitherBlocksNorSwallowsTheQueue) {
  {
    QFile queue(path(AnalyticsClient::kQueueFileName));
    ASSERT_TRUE(queue.open(QIODevice::WriteOnly));
    // One whole record followed by a record cut off mid-line, as a crash during a write would
    // leave it.
    queue.write("{\"type\":\"event\",\"name\":\"kept\",\"time\":1}\n{\"type\":\"ev");
  }
  LoopbackCollector collector;
  auto client = newClient(collector.url());
  client->event("new");
  client->start("APPKEY", "App Store");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !collector.batches().empty(); }, 10000));
  // The cut-off record is dropped. The whole one is still sent, before the record made in this
  // run.
  EXPECT_EQ(kinds(allPostedRecords(collector)), (Kinds{{"event", "kept"}, {"event", "new"}}));
}

TEST(QVTracker, ReportsThroughTheSharedClient) {
  // The test settings name no collector, so the shared client keeps a log.
  const QString log = AnalyticsClient::shared().logFilePath();
  ASSERT_TRUE(log.startsWith(platform::FilePlaces::dataFolder()));
  QVTracker::trackBeginPageView("song");
  QVTracker::trackEvent("vote");
  QVTracker::trackEvent("share", {{"type", "5"}});
  QVTracker::trackEndPageView("song");

  const Kinds expected = {
      {"page_begin", "song"}, {"event", "vote"}, {"event", "share"}, {"page_end", "song"}};
  ASSERT_TRUE(QTest::qWaitFor([&] { return readJsonLines(log).size() == 4; }, 10000));
  const QJsonArray lines = readJsonLines(log);
  EXPECT_EQ(kinds(lines), expected);
  // Only the share event carries parameters, so its record is third in the log.
  EXPECT_EQ(lines[2][QStringLiteral("parameters")].toObject(), (QJsonObject{{"type", "5"}}));
}

}  // namespace
