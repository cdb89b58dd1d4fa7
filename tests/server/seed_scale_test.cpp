// The seed's larger content: copies of songs, users and bullets that hang
// together like the seeded ones.

#include "ServerHarness.h"

#include "server/Router.h"

#include <set>

namespace tunora::test {
namespace {

// The table name is concatenated straight into the SQL, so only the fixed names below are passed.
// The count stays 0 if the query yields no row.
int64_t rowCount(server::Service& service, const std::string& table) {
  int64_t count = 0;
  service.database().read([&](server::Connection& db) {
    SQLite::Statement row(db, "SELECT COUNT(*) FROM " + table);
    if (row.executeStep()) count = row.getColumn(0).getInt64();
  });
  return count;
}

class SeedScaleTest : public ::testing::Test {
 protected:
  // Scales the running service's content; its kept answers are dropped.
  void scale(int times) {
    server::Service& service = server.service();
    // A Seeder is built over the running service's own database, file store and settings, so the
    // copies land where the API reads.
    server::Seeder(service.database(), service.files(), service.settings()).scale(times);
    // Without this, cached answers from before scaling would still show the old content.
    service.answerCache().clear();
  }

  TestServer server;
  ApiClient client = server.client();
};

TEST_F(SeedScaleTest, MakesEveryKindOfContentThatManyTimes) {
  const std::string tables[] = {"songs", "users", "bullets", "follows", "votes", "song_tags"};
  std::map<std::string, int64_t> seeded;
  for (const std::string& table : tables) seeded[table] = rowCount(server.service(), table);
  // The argument is the total multiple of the seed, not a number of extra copies, so scale(1)
  // leaves every table at its seeded count.
  scale(1);
  for (const std::string& table : tables)
    EXPECT_EQ(rowCount(server.service(), table), seeded[table]) << table;
  scale(3);
  for (const std::string& table : tables)
    EXPECT_EQ(rowCount(server.service(), table), 3 * seeded[table]) << table;
  scale(3);
  // A second scale(3) still gives 3× rather than 5×, so earlier copies are replaced and not added
  // to.
  EXPECT_EQ(rowCount(server.service(), "songs"), 3 * seeded["songs"]) << "scaling again replaces the copies";
}

TEST_F(SeedScaleTest, ACopyIsItsSongWithItsOwnOwnerVotesAndBullets) {
  const nlohmann::json original = client.get("song/song02").result();
  scale(3);
  // After scale(3), the copies of song02 carry the suffixes x1 and x2. Its owner's copy has the
  // same suffix appended to the original owner id.
  const Answer copied = client.get("song/song02x2");
  ASSERT_EQ(copied.code(), 0) << copied.body.dump();
  const nlohmann::json& copy = copied.result();
  EXPECT_EQ(copy["owner"]["_id"], original["owner"]["_id"].get<std::string>() + "x2");
  for (const char* counted : {"followerCount", "followeeCount", "songCount"})
    EXPECT_EQ(copy["owner"][counted], original["owner"][counted]) << counted;
  EXPECT_EQ(copy["voteCount"], original["voteCount"]);
  EXPECT_EQ(copy["bulletCount"], original["bulletCount"]);
  EXPECT_EQ(copy["audio"], original["audio"]) << "copies share the seeded files";
  EXPECT_EQ(copy["tune"], original["tune"]);
  // Each copy is stamped earlier than its original.
  EXPECT_LT(copy["createTime"].get<double>(), original["createTime"].get<double>());
  const Answer bullets = client.get("bullet", {{"songId", "song02x2"}});
  ASSERT_EQ(bullets.code(), 0);
  EXPECT_EQ(bullets.result().size(), client.get("bullet", {{"songId", "song02"}}).result().size());
}

TEST_F(SeedScaleTest, TheTopOfEachListMixesDifferentSongs) {
  scale(10);
  for (const char* order : {"recommendValue DESC", "playCount DESC"}) {
    SCOPED_TRACE(order);
    const Answer top = client.get("song", {{"orderBy", order}, {"limit", "20"}});
    ASSERT_EQ(top.code(), 0);
    std::set<std::string> originals;
    for (const auto& song : top.result()) {
      const std::string id = song["_id"];
      // Cutting at the first 'x' recovers the seeded id. An id without 'x' gives npos, and substr
      // then keeps the whole id.
      originals.insert(id.substr(0, id.find('x')));
    }
    // At least 5 distinct originals must appear among the top 20, so the copies of one song don't
    // crowd the head of the list.
    EXPECT_GE(originals.size(), 5u);
  }
}

}  // namespace
}  // namespace tunora::test
