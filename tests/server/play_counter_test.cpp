// Plays are counted off the song page's reading path: noted when the page is
// read, written in batches, and none lost when the service stops.

#include "ServerHarness.h"

#include <chrono>
#include <thread>

namespace tunora::test {
namespace {

const char* const kSong = "song05";

// The play count in the database as it stands, without writing noted plays.
int64_t writtenPlays(TestServer& server) {
  int64_t count = -1;
  server.service().database().read([&](server::Connection& db) {
    auto row = db.prepare("SELECT play_count FROM songs WHERE id = ?");
    row->bind(1, std::string(kSong));
    if (row->executeStep()) count = row->getColumn(0).getInt64();
  });
  return count;
}

TEST(PlayCounterTest, PlaysStillNotedAreWrittenWhenTheServiceStops) {
  TestServer server;
  const int64_t start = server.playCount(kSong);
  for (const char* device : {"stop-1", "stop-2", "stop-3"}) {
    ASSERT_EQ(server.client(device).get(std::string("song/") + kSong).code(), 0) << device;
  }
  server.restart();
  EXPECT_EQ(writtenPlays(server), start + 3);
}

TEST(PlayCounterTest, NotedPlaysAreWrittenWithoutAnyoneAsking) {
  TestServer server;
  const int64_t start = server.playCount(kSong);
  ASSERT_EQ(server.client("by-itself").get(std::string("song/") + kSong).code(), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (writtenPlays(server) == start && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(writtenPlays(server), start + 1);
}

// A write of the plays that fails (as on a full disk) loses none of them: they
// are counted by the next write that succeeds.
TEST(PlayCounterTest, PlaysAWriteFailedOnAreCountedByTheNextWrite) {
  TestServer server;
  const int64_t start = server.playCount(kSong);
  auto& db = server.service().database();
  db.write([](server::Connection& connection) {
    connection.exec(
        "CREATE TRIGGER refuse_plays BEFORE UPDATE OF play_count ON songs "
        "BEGIN SELECT RAISE(ABORT, 'no space left'); END");
  });
  for (const char* device : {"full-1", "full-2"}) {
    ASSERT_EQ(server.client(device).get(std::string("song/") + kSong).code(), 0) << device;
  }
  server.service().plays().flush();
  ASSERT_EQ(writtenPlays(server), start);

  db.write([](server::Connection& connection) { connection.exec("DROP TRIGGER refuse_plays"); });
  ASSERT_EQ(server.client("full-3").get(std::string("song/") + kSong).code(), 0);
  server.service().plays().flush();
  EXPECT_EQ(writtenPlays(server), start + 3);
}

}  // namespace
}  // namespace tunora::test
