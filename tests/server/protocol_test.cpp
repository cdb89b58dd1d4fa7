// The envelope, signatures, paging and refusal of bad input, over real HTTP.

#include "ServerHarness.h"

#include "server/Router.h"
#include "server/SeedPlan.h"

#include <algorithm>
#include <future>
#include <set>
#include <thread>

namespace tunora::test {
namespace {

// Each test gets its own TestServer and an ApiClient made from it. The client is declared after
// the server, so it is initialized after the server exists, because members are initialized in
// declaration order.
class ProtocolTest : public ::testing::Test {
 protected:
  TestServer server;
  ApiClient client = server.client();
};

TEST_F(ProtocolTest, SignedRequestGetsTheEnvelope) {
  // The banner config must come back as an array of exactly three entries. Each imageUrl must
  // point at this run's own file host, on the loopback address and the service's API port, and
  // each link must be a path starting with a slash.
  const Answer answer = client.get("common/config", {{"key", "index_banner"}});
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.code(), 0);
  EXPECT_TRUE(answer.body.contains("message"));
  ASSERT_TRUE(answer.result().is_array());
  ASSERT_EQ(answer.result().size(), 3u);
  for (const auto& banner : answer.result()) {
    // rfind with a start position of 0 can only match at position 0, so comparing its result with
    // 0 checks the prefix and nothing else.
    EXPECT_EQ(banner["imageUrl"].get<std::string>().rfind(
                  "http://127.0.0.1:" + std::to_string(server.service().apiPort()) + "/files/", 0),
              0u);
    EXPECT_EQ(banner["link"].get<std::string>().front(), '/');
  }
}

// A named change made to the headers of an already signed request, so that one header at a time
// can be made wrong.
struct Tampering {
  const char* name;
  std::function<void(httplib::Headers&)> change;
};

// httplib::Headers can hold several values under one name, so erasing first leaves exactly one
// value after the emplace.
void replaceHeader(httplib::Headers& headers, const std::string& name, const std::string& value) {
  headers.erase(name);
  headers.emplace(name, value);
}

TEST_F(ProtocolTest, RequestsWhoseSignatureDoesNotCheckOutAreRefused) {
  // One hour in the past. The case that uses it signs correctly with the right secret, so the
  // timestamp's age is the only thing wrong with that request.
  const std::string stale = std::to_string(QDateTime::currentSecsSinceEpoch() - 3600);
  const Tampering tamperings[] = {
      {"no Api-Token", [](auto& h) { h.erase("Api-Token"); }},
      {"no Api-Key", [](auto& h) { h.erase("Api-Key"); }},
      {"no Api-Timestamp", [](auto& h) { h.erase("Api-Timestamp"); }},
      {"unknown key", [](auto& h) { replaceHeader(h, "Api-Key", "other001"); }},
      {"token of another secret",
       [](auto& h) {
         // Signs with a different secret over the same key, version and the request's own
         // timestamp, so the secret is the only input that differs.
         replaceHeader(h, "Api-Token",
                       QVAPISignature::apiToken("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", kTestApiKey, kTestVersion,
                                                QString::fromStdString(h.find("Api-Timestamp")->second))
                           .toStdString());
       }},
      {"version changed after signing", [](auto& h) { replaceHeader(h, "App-Version", "9.9.9"); }},
      {"timestamp changed after signing",
       [](auto& h) {
         // Moves the timestamp by one second after the token was made from it, so the token no
         // longer matches the headers it was made over.
         replaceHeader(h, "Api-Timestamp", std::to_string(std::stoll(h.find("Api-Timestamp")->second) + 1));
       }},
      {"stale timestamp, correctly signed",
       [stale](auto& h) {
         // The stale timestamp and a token made from it are set together, so the signature itself
         // checks out.
         replaceHeader(h, "Api-Timestamp", stale);
         replaceHeader(
             h, "Api-Token",
             QVAPISignature::apiToken(kTestSecret, kTestApiKey, kTestVersion, QString::fromStdString(stale))
                 .toStdString());
       }},
      {"timestamp not a number", [](auto& h) { replaceHeader(h, "Api-Timestamp", "12ab"); }},
  };
  // The list's answer is kept, so the refusals below must come before it is
  // looked up, not only when it is made.
  ASSERT_EQ(client.get("song").code(), 0);
  // Each refusal must show 401 both as the HTTP status and as the envelope code, carry a message,
  // and have no result member. An empty change at the end puts the untampered request back.
  for (const Tampering& tampering : tamperings) {
    SCOPED_TRACE(tampering.name);
    client.tamper(tampering.change);
    const Answer answer = client.get("song");
    EXPECT_EQ(answer.status, 401);
    EXPECT_EQ(answer.code(), 401);
    EXPECT_FALSE(answer.message().empty());
    EXPECT_FALSE(answer.body.contains("result"));
  }
  client.tamper({});
  EXPECT_EQ(client.get("song").code(), 0) << "the untampered request still passes";
}

// A session whose token does not match is treated as no session. A public read still succeeds but
// without the per-user hasVoted member, while voting, which needs a user, answers 401.
TEST_F(ProtocolTest, BadUserSignatureReadsAsAnonymousAndIsRefusedWhereAUserIsNeeded) {
  client.signIn("user01", "not-the-token");
  const Answer song = client.get("song/song01");
  EXPECT_EQ(song.code(), 0) << "public reads ignore a bad session";
  EXPECT_FALSE(song.result().contains("hasVoted"));
  const Answer vote = client.post("song/song01/vote");
  EXPECT_EQ(vote.code(), 401);
  EXPECT_EQ(vote.message(), "登录已失效，请重新登录");
}

// Checks that a kept song page never carries one reader's vote mark to another reader. The voter
// signs in on its own device and votes for song06 first.
TEST_F(ProtocolTest, ASongPageKeptForReadersWithoutASessionCarriesNoOnesMarks) {
  ApiClient voter = server.client("device-voter");
  ASSERT_EQ(server.signIn(voter, server::Seeder::kDemoMobile).code(), 0);
  ASSERT_EQ(voter.post("song/song06/vote").code(), 0);
  // Each reader asks twice, so the second may be given a kept answer.
  for (const char* first : {"anonymous", "voter"}) {
    SCOPED_TRACE(std::string(first) + " first");
    // Clearing before each order makes the first reader in that order the one whose answer could
    // be kept. Running both orders covers a kept anonymous page and a kept voter page.
    server.service().answerCache().clear();
    std::vector<ApiClient*> readers = {&client, &voter};
    // For the voter-first order, the two readers swap places.
    if (std::string(first) == "voter") std::swap(readers[0], readers[1]);
    for (int round = 0; round < 2; ++round) {
      for (ApiClient* reader : readers) {
        const Answer page = reader->get("song/song06");
        ASSERT_EQ(page.code(), 0);
        const bool isVoter = reader == &voter;
        // The anonymous page must lack hasVoted entirely, not carry it as false. The voter's page
        // must carry it as true.
        EXPECT_EQ(page.result().contains("hasVoted"), isVoter) << (isVoter ? "voter" : "anonymous");
        if (isVoter) {
          EXPECT_EQ(page.result().value("hasVoted", false), true);
        }
      }
    }
  }
}

// An unknown path answers 404 both as status and as code. A POST to the tune list is a known path
// with the wrong method, so its code must be 405.
TEST_F(ProtocolTest, UnknownPathAndWrongMethodAreEnvelopes) {
  const Answer unknown = client.get("nothing/here");
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.code(), 404);
  const Answer wrongMethod = client.post("tune");
  EXPECT_EQ(wrongMethod.code(), 405);
}

// All pages of a list until the first empty one, as the client reads them.
std::vector<nlohmann::json> allPages(ApiClient& client, const std::string& path, Params params) {
  // Items of every page in order. The page map is taken by value, so the caller's parameters are
  // not changed.
  std::vector<nlohmann::json> items;
  // Fifty pages is a hard stop, so a list that never sends an empty page ends the loop instead of
  // hanging it.
  for (int page = 0; page < 50; ++page) {
    // The first request sends no page parameter and relies on the default. PagingValuesAreBounded
    // checks that the default matches page 0.
    if (page > 0) params["page"] = std::to_string(page);
    const Answer answer = client.get(path, params);
    EXPECT_EQ(answer.code(), 0) << answer.body.dump();
    // A failed page is reported by the check above and also ends the gathering, so later pages are
    // not asked for.
    if (answer.code() != 0 || answer.result().empty()) break;
    for (const auto& item : answer.result()) items.push_back(item);
  }
  return items;
}

// For each order, reading every page at 20 per page must give each seeded song exactly once. Where
// the order has a field in the answer, that field must never increase from one song to the next.
// The recommendValue order has no such field, so only the count and uniqueness checks apply to it.
TEST_F(ProtocolTest, SongOrdersPageStablyAndEndWithAnEmptyPage) {
  struct Order {
    const char* orderBy;
    const char* field;
  };
  for (const Order order : {Order{"createTime DESC", "createTime"}, Order{"recommendValue DESC", nullptr},
                            Order{"playCount DESC", "playCount"}}) {
    SCOPED_TRACE(order.orderBy);
    const auto songs = allPages(client, "song", {{"orderBy", order.orderBy}, {"limit", "20"}});
    // The count matching the seed shows that no song fell between two pages.
    ASSERT_EQ(songs.size(), std::size_t(server::kSeedSongCount));
    std::set<std::string> ids;
    for (const auto& song : songs) ids.insert(song["_id"]);
    EXPECT_EQ(ids.size(), songs.size()) << "no song on two pages";
    if (order.field) {
      for (size_t i = 1; i < songs.size(); ++i) {
        // The values are compared as doubles, so integer and fractional values compare by number.
        // The streamed index names the failing position.
        EXPECT_GE(songs[i - 1][order.field].get<double>(), songs[i][order.field].get<double>()) << i;
      }
    }
  }
}

// Each filter may only return matching items. The tag and every difficulty from 1 to 5 must also
// match at least one item.
TEST_F(ProtocolTest, FiltersNarrowTheLists) {
  for (const auto& song : allPages(client, "song", {{"tuneId", "tune02"}, {"orderBy", "playCount DESC"}})) {
    EXPECT_EQ(song["tune"]["_id"], "tune02");
  }
  for (const auto& song : allPages(client, "song", {{"ownerId", "user01"}}))
    EXPECT_EQ(song["owner"]["_id"], "user01");
  const auto tagged = allPages(client, "song", {{"tagName", "治愈"}, {"orderBy", "recommendValue DESC"}});
  ASSERT_FALSE(tagged.empty());
  for (const auto& song : tagged) {
    const auto& tags = song["tagNames"];
    EXPECT_NE(std::find(tags.begin(), tags.end(), "治愈"), tags.end());
  }
  for (int difficulty = 1; difficulty <= 5; ++difficulty) {
    const auto tunes = allPages(client, "tune", {{"difficulty", std::to_string(difficulty)}});
    ASSERT_FALSE(tunes.empty()) << "every star tab has tunes";
    for (const auto& tune : tunes) EXPECT_EQ(tune["difficulty"], difficulty);
  }
  // A keyword that matches nothing gives an empty result, not an error.
  EXPECT_TRUE(client.get("tune", {{"keyword", "没有这首歌"}}).result().empty())
      << "a search that finds nothing";
  EXPECT_FALSE(client.get("tune", {{"keyword", "星"}}).result().empty());
  // If % were taken as a LIKE wildcard it would match every tune. An empty result shows it is
  // matched as the literal character.
  EXPECT_TRUE(client.get("tune", {{"keyword", "%"}}).result().empty()) << "LIKE wildcards are plain text";
}

// One value the database holds: the first column of `sql`'s first row for
// `id`, as text ("" for none).
std::string stored(TestServer& server, const char* sql, const std::string& id) {
  std::string value;
  // Only the first row is read. The id is bound to the statement's single placeholder.
  server.service().database().read([&](server::Connection& db) {
    auto row = db.prepare(sql);
    row->bind(1, id);
    if (row->executeStep()) value = row->getColumn(0).getString();
  });
  return value;
}

// If the query finds no row, stored gives "" and std::stoll throws std::invalid_argument, which
// fails the test instead of comparing with zero.
int64_t storedCount(TestServer& server, const char* sql, const std::string& id) {
  return std::stoll(stored(server, sql, id));
}

// Each model is read in one go with its files, nested models and counts:
// every one of them must come from its own row.
TEST_F(ProtocolTest, ModelsCarryTheCountsFilesAndNestedModelsOfTheirRows) {
  // Every song listed once at 20 per page, so each single-song page can be compared with its entry
  // in the list.
  const auto listed = allPages(client, "song", {{"limit", "20"}});
  ASSERT_EQ(listed.size(), std::size_t(server::kSeedSongCount));
  // With bullets, with a vote, with both, with neither; owners with
  // different follow counts.
  for (const std::string id : {"song01", "song02", "song05", "song24"}) {
    SCOPED_TRACE(id);
    nlohmann::json song = client.get("song/" + id).result();
    const auto inList =
        std::find_if(listed.begin(), listed.end(), [&](const auto& s) { return s["_id"] == id; });
    ASSERT_NE(inList, listed.end());
    nlohmann::json listedSong = *inList;
    // playCount is left out of the comparison, and every other member of the list entry must equal
    // the song's own page.
    song.erase("playCount");
    listedSong.erase("playCount");
    EXPECT_EQ(listedSong, song) << "a list shows songs as their page does";

    // Counts and file keys are checked against the rows themselves, so a model joined to another
    // row's data would show up here.
    EXPECT_EQ(song["voteCount"], storedCount(server, "SELECT COUNT(*) FROM votes WHERE song_id = ?", id));
    EXPECT_EQ(song["bulletCount"], storedCount(server, "SELECT COUNT(*) FROM bullets WHERE song_id = ?", id));
    EXPECT_EQ(song["cover"]["path"], stored(server, "SELECT cover_key FROM songs WHERE id = ?", id));
    EXPECT_EQ(song["audio"]["path"], stored(server, "SELECT audio_key FROM songs WHERE id = ?", id));
    // The audio size comes from the files row whose key is the song's audio_key.
    EXPECT_EQ(
        song["audio"]["size"],
        storedCount(server, "SELECT f.size FROM songs s JOIN files f ON f.key = s.audio_key WHERE s.id = ?",
                    id));

    const std::string ownerId = stored(server, "SELECT owner_id FROM songs WHERE id = ?", id);
    const nlohmann::json& owner = song["owner"];
    EXPECT_EQ(owner["_id"], ownerId);
    EXPECT_EQ(owner["nickname"], stored(server, "SELECT nickname FROM users WHERE id = ?", ownerId));
    EXPECT_EQ(owner["avatar"]["path"], stored(server, "SELECT avatar_key FROM users WHERE id = ?", ownerId));
    EXPECT_EQ(owner["followerCount"],
              storedCount(server, "SELECT COUNT(*) FROM follows WHERE followee_id = ?", ownerId));
    EXPECT_EQ(owner["followeeCount"],
              storedCount(server, "SELECT COUNT(*) FROM follows WHERE follower_id = ?", ownerId));
    EXPECT_EQ(owner["songCount"],
              storedCount(server, "SELECT COUNT(*) FROM songs WHERE owner_id = ?", ownerId));
    // The owner nested in a song must equal, member for member, what the user's own page returns.
    EXPECT_EQ(owner, client.get("user/" + ownerId).result()) << "nested as on the user's own page";

    const std::string tuneId = stored(server, "SELECT tune_id FROM songs WHERE id = ?", id);
    EXPECT_EQ(song["tune"]["_id"], tuneId);
    EXPECT_EQ(song["tune"]["cover"]["path"],
              stored(server, "SELECT cover_key FROM tunes WHERE id = ?", tuneId));
    const std::string singerId = stored(server, "SELECT singer_id FROM songs WHERE id = ?", id);
    EXPECT_EQ(song["singer"]["_id"], singerId);
    EXPECT_EQ(song["singer"]["avatar"]["path"],
              stored(server, "SELECT avatar_key FROM singers WHERE id = ?", singerId));
  }

  // Models other than songs that have songs of their own. Each entry gives the path prefix, the
  // SQL counting its songs, one seeded id, and pairs of a file member with the SQL reading that
  // file's stored key.
  struct Owner {
    const char* path;
    const char* songCountSql;
    const char* id;
    std::vector<std::pair<const char*, const char*>> files;  // member, column
  };
  const Owner owners[] = {
      {"tune/",
       "SELECT COUNT(*) FROM songs WHERE tune_id = ?",
       "tune03",
       {{"cover", "SELECT cover_key FROM tunes WHERE id = ?"},
        {"notes", "SELECT notes_key FROM tunes WHERE id = ?"},
        {"bgm", "SELECT bgm_key FROM tunes WHERE id = ?"}}},
      {"singer/",
       "SELECT COUNT(*) FROM songs WHERE singer_id = ?",
       "singer02",
       {{"avatar", "SELECT avatar_key FROM singers WHERE id = ?"},
        {"sample", "SELECT sample_key FROM singers WHERE id = ?"},
        {"sound", "SELECT sound_key FROM singers WHERE id = ?"}}},
      {"event/",
       "SELECT COUNT(*) FROM songs WHERE event_id = ?",
       "event02",
       {{"cover", "SELECT cover_key FROM events WHERE id = ?"}}},
  };
  for (const Owner& owner : owners) {
    SCOPED_TRACE(owner.path);
    const nlohmann::json model = client.get(owner.path + std::string(owner.id)).result();
    EXPECT_EQ(model["songCount"], storedCount(server, owner.songCountSql, owner.id));
    // Each file member's path must be exactly the key stored in that model's row.
    for (const auto& [member, sql] : owner.files)
      EXPECT_EQ(model[member]["path"], stored(server, sql, owner.id));
  }
}

// A limit of 100000 still returns only the seeded songs, and a limit of 5 returns five. Page 0
// equals no page at all. With the default limit, page 10 is already past every seeded song.
TEST_F(ProtocolTest, PagingValuesAreBounded) {
  EXPECT_EQ(client.get("song", {{"limit", "100000"}}).result().size(), std::size_t(server::kSeedSongCount))
      << "a huge limit is capped";
  EXPECT_EQ(client.get("song", {{"limit", "5"}}).result().size(), 5u);
  EXPECT_EQ(client.get("song", {{"page", "0"}}).result(), client.get("song").result()) << "no page is page 0";
  EXPECT_TRUE(client.get("song", {{"page", "10"}}).result().empty());
}

// One bad request and the code it must get. The same number is expected as the HTTP status and as
// the envelope code.
struct BadInput {
  const char* name;
  std::function<Answer(ApiClient&)> send;
  int code;
};

// Bodies that cannot be read as a form, or text that is not valid, get 400. Readable requests with
// values out of their rules get 422. Unknown ids get 404.
TEST_F(ProtocolTest, BadInputIsRefusedClearlyAndChangesNothing) {
  const BadInput inputs[] = {
      {"negative page",
       [](auto& c) {
         return c.get("song", {{"page", "-1"}});
       },
       422},
      {"huge page",
       [](auto& c) {
         return c.get("song", {{"page", "99999999"}});
       },
       422},
      {"limit not a number",
       [](auto& c) {
         return c.get("song", {{"limit", "twenty"}});
       },
       422},
      {"limit zero",
       [](auto& c) {
         return c.get("song", {{"limit", "0"}});
       },
       422},
      {"unknown order",
       [](auto& c) {
         // The order is checked against known values and refused, so this text never reaches the
         // database. The final listing confirms the songs table is still whole.
         return c.get("song", {{"orderBy", "name; DROP TABLE songs"}});
       },
       422},
      {"difficulty out of range",
       [](auto& c) {
         return c.get("tune", {{"difficulty", "9"}});
       },
       422},
      {"id with a slash",
       [](auto& c) {
         // A slash in an id given as a parameter is refused as 422, while dots in an id inside the
         // path answer 404.
         return c.get("song", {{"tuneId", "../tune01"}});
       },
       422},
      {"id in the path with dots", [](auto& c) { return c.get("song/..%2Fsong01"); }, 404},
      {"unknown song", [](auto& c) { return c.get("song/nosuchsong"); }, 404},
      {"unknown tune", [](auto& c) { return c.get("tune/nosuchtune"); }, 404},
      {"unknown singer", [](auto& c) { return c.get("singer/nosuchsinger"); }, 404},
      {"unknown event", [](auto& c) { return c.get("event/nosuchevent"); }, 404},
      {"unknown user", [](auto& c) { return c.get("user/nosuchuser"); }, 404},
      {"bullets without a song",
       [](auto& c) {
         // Asking for bullets needs a songId. Page and block alone are refused.
         return c.get("bullet", {{"page", "0"}, {"block", "0"}});
       },
       422},
      {"keyword too long",
       [](auto& c) {
         // A keyword of 61 characters is refused.
         return c.get("tune", {{"keyword", std::string(61, 'a')}});
       },
       422},
      {"NUL in a text",
       [](auto& c) {
         // The length argument keeps the NUL inside the string, because a plain literal would end
         // at it.
         return c.post("common/include_tune", {{"tuneName", std::string("a\0b", 3)}});
       },
       400},
      {"tune request too long",
       [](auto& c) {
         // A tune request of 51 characters is refused as too long. One made only of spaces is
         // refused as blank.
         return c.post("common/include_tune", {{"tuneName", std::string(51, 'x')}});
       },
       422},
      {"blank tune request",
       [](auto& c) {
         return c.post("common/include_tune", {{"tuneName", "   "}});
       },
       422},
      {"JSON body", [](auto& c) { return c.postRaw("device", R"({"deviceKey":"x"})", "application/json"); },
       400},
      {"broken escape in a form",
       [](auto& c) { return c.postRaw("device", "deviceKey=%G1", "application/x-www-form-urlencoded"); },
       400},
      {"pair without '='",
       [](auto& c) { return c.postRaw("device", "deviceKey", "application/x-www-form-urlencoded"); }, 400},
      {"repeated name",
       [](auto& c) {
         // The same name twice in one form is refused rather than letting either value win.
         return c.postRaw("device", "deviceKey=a&deviceKey=b", "application/x-www-form-urlencoded");
       },
       400},
      {"text that is not UTF-8",
       [](auto& c) { return c.postRaw("device", "deviceKey=%FF%FE", "application/x-www-form-urlencoded"); },
       400},
      {"device key missing",
       [](auto& c) {
         // A well-formed form that lacks the required deviceKey gets 422, not 400.
         return c.post("device", {{"version", "1"}});
       },
       422},
  };
  // Every refusal must also carry a non-empty message.
  for (const BadInput& input : inputs) {
    SCOPED_TRACE(input.name);
    const Answer answer = input.send(client);
    EXPECT_EQ(answer.code(), input.code) << answer.body.dump();
    EXPECT_EQ(answer.status, input.code);
    EXPECT_FALSE(answer.message().empty());
  }
  EXPECT_EQ(allPages(client, "song", {}).size(), std::size_t(server::kSeedSongCount))
      << "the service still answers and lost nothing";
}

// Parent-directory steps in plain and percent-encoded form, an empty key, and a key with no file
// all answer 404. The raw HTTP client sends these paths without the API signature headers.
TEST_F(ProtocolTest, FileHostRefusesKeysOutsideTheStore) {
  for (const char* path : {"/files/../tunora.db", "/files/%2E%2E/tunora.db", "/files/seed/../../server.key",
                           "/files/", "/files/seed/song/nothing.m4a"}) {
    SCOPED_TRACE(path);
    const auto response = client.http().Get(path);
    // The connection itself must succeed, so a 404 is a real answer from the server and not a
    // failed request.
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 404);
  }
}

// Each malformed byte sequence is refused with 400 and the format message, both in a signed-in
// form body and in a query string. A bullet count taken before and after shows that none was
// stored.
TEST_F(ProtocolTest, MalformedUtf8IsRefusedWhereverItComes) {
  ASSERT_EQ(server.signIn(client, server::Seeder::kDemoMobile).code(), 0);
  // Counts the bullets of song02's first page and block. Every attempt below posts at the same
  // song and timepoint.
  const auto bulletsOfBlock = [this] {
    return client.get("bullet", {{"songId", "song02"}, {"page", "0"}, {"block", "0"}}).result().size();
  };
  const size_t before = bulletsOfBlock();
  struct Sequence {
    const char* what;
    std::string bytes;
  };
  const Sequence sequences[] = {
      {"overlong '/' in two bytes", "\xC0\xAF"},
      {"overlong '/' in three bytes", "\xE0\x80\xAF"},
      {"overlong '/' in four bytes", "\xF0\x80\x80\xAF"},
      {"overlong NUL", "\xC0\x80"},
      {"high surrogate", "\xED\xA0\x80"},
      {"low surrogate", "\xED\xBF\xBF"},
      {"past U+10FFFF", "\xF4\x90\x80\x80"},
      {"lead F5", "\xF5\x80\x80\x80"},
      {"lead FF", "\xFF"},
      {"continuation without a lead", "\x80"},
      {"cut short", "\xE4\xB8"},
  };
  for (const Sequence& sequence : sequences) {
    SCOPED_TRACE(sequence.what);
    const Answer answer = client.post(
        "bullet", {{"songId", "song02"}, {"content", "ab" + sequence.bytes}, {"timepoint", "1000"}});
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.message(), "请求参数格式错误");
    EXPECT_EQ(client.get("tune", {{"keyword", "ab" + sequence.bytes}}).code(), 400) << "in a query as well";
  }
  EXPECT_EQ(bulletsOfBlock(), before) << "nothing was stored";
  // Three-byte and four-byte characters in one bullet are accepted. This post comes after the
  // count check, so storing it does not affect that check.
  const Answer fine = client.post(
      "bullet", {{"songId", "song02"}, {"content", "ab\xE4\xB8\xAD\xF0\x9F\x8E\xB5"}, {"timepoint", "1000"}});
  EXPECT_EQ(fine.code(), 0) << "well-formed text of one to four bytes a character";
}

// Invisible and direction-changing characters are refused with 422 in every text other users see.
// The message names the parameter. The zero-width joiner is refused between letters here but
// accepted inside the emoji sequences further down.
TEST_F(ProtocolTest, TextsOthersSeeRefuseCharactersThatHideWhatTheySay) {
  ASSERT_EQ(server.signIn(client, server::Seeder::kDemoMobile).code(), 0);
  struct Hidden {
    const char* what;
    std::string text;
  };
  const Hidden hidden[] = {
      {"right-to-left override", "\u202E"},
      {"left-to-right embedding", "\u202A"},
      {"right-to-left mark", "\u200F"},
      {"isolate", "\u2066"},
      {"pop isolate", "\u2069"},
      {"Arabic letter mark", "\u061C"},
      {"zero-width space", "\u200B"},
      {"word joiner", "\u2060"},
      {"soft hyphen", "\u00AD"},
      {"byte order mark inside", "\uFEFF"},
      {"tag letter", "\U000E0041"},
      {"joiner between letters", "\u200D"},
  };
  // Every text kind others see, with the parameter the control is put in.
  struct Place {
    const char* what;
    bool post;
    std::string path;
    std::map<std::string, std::string> params;
    std::string param;
  };
  // Each place carries the other parameters its request needs, so the parameter under test is the
  // only thing wrong.
  const Place places[] = {
      {"song name", true, "song", {{"tuneId", "tune01"}, {"singerId", "singer01"}}, "name"},
      {"song intro", true, "song", {{"name", "歌"}, {"tuneId", "tune01"}, {"singerId", "singer01"}}, "intro"},
      {"lyric", true, "song", {{"name", "歌"}, {"tuneId", "tune01"}, {"singerId", "singer01"}}, "lrc"},
      {"bullet", true, "bullet", {{"songId", "song02"}, {"timepoint", "1000"}}, "content"},
      {"tune asked for", true, "common/include_tune", {}, "tuneName"},
      {"its singer", true, "common/include_tune", {{"tuneName", "曲"}}, "singerName"},
      {"tune search", false, "tune", {}, "keyword"},
      {"tag", false, "song", {}, "tagName"},
  };
  for (const Place& place : places) {
    for (const Hidden& control : hidden) {
      SCOPED_TRACE(std::string(place.what) + ", " + control.what);
      auto params = place.params;
      // The lrc parameter gets its lyric form with the control between two characters. Every other
      // parameter gets the control between ordinary text.
      params[place.param] =
          place.param == "lrc" ? "[0.0 1.0 0 2]我" + control.text + "们" : "歌" + control.text + "3pm";
      const Answer answer = place.post ? client.post(place.path, params) : client.get(place.path, params);
      EXPECT_EQ(answer.code(), 422);
      EXPECT_EQ(answer.message(), "参数 " + place.param + " 含有不允许的控制字符");
    }
  }
  // Chinese punctuation and spaces, line breaks, and emoji joined into one.
  for (const std::string& fine : {std::string("你好，世界！　“好”……"), std::string("👩🏽\u200D💻"),
                                  std::string("👁\uFE0F\u200D🗨\uFE0F"), std::string("第一行\n第二行")}) {
    SCOPED_TRACE(fine);
    EXPECT_EQ(client.post("bullet", {{"songId", "song02"}, {"content", fine}, {"timepoint", "1000"}}).code(),
              0);
    EXPECT_EQ(client.get("tune", {{"keyword", fine}}).code(), 0);
  }
}

// Three hundred requests that differ only in a parameter the list ignores all get the first
// answer. The cache holds one entry afterwards.
TEST_F(ProtocolTest, KeptAnswersAreKeyedByTheParametersTheListReads) {
  server.service().answerCache().clear();
  const Answer first = client.get("song", {{"orderBy", "createTime DESC"}});
  ASSERT_EQ(first.code(), 0);
  for (int i = 0; i < 300; ++i) {
    const Answer answer =
        client.get("song", {{"orderBy", "createTime DESC"}, {"unknown", std::to_string(i)}});
    ASSERT_EQ(answer.code(), 0);
    EXPECT_EQ(answer.result(), first.result());
  }
  EXPECT_EQ(server.service().answerCache().entryCount(), 1u)
      << "parameters the list does not read make no entries";
}

// Each case starts a fresh cache bounded to 3 entries and 1000 bytes. In the third case, a, b and
// c of 400 bytes each would total 1200, so the oldest, a, is dropped and 800 bytes remain. In the
// last case, a is stored again at 900 bytes and replaces its 10-byte entry, so adding b makes 910
// bytes and both are kept.
TEST(AnswerCacheTest, KeepsWithinItsBoundsDroppingTheLeastRecentlyUsed) {
  const auto answer = [](size_t size) {
    return server::SentAnswer{200, std::make_shared<const std::string>(size, 'x')};
  };
  struct Case {
    const char* why;
    std::vector<std::pair<std::string, size_t>> stored;  // key, size; "?key" reads the key instead
    std::set<std::string> kept;
  };
  const Case cases[] = {
      {"entries over the bound", {{"a", 10}, {"b", 10}, {"c", 10}, {"d", 10}}, {"b", "c", "d"}},
      {"a read keeps an entry recent",
       {{"a", 10}, {"b", 10}, {"c", 10}, {"?a", 0}, {"d", 10}},
       {"a", "c", "d"}},
      {"bytes over the bound", {{"a", 400}, {"b", 400}, {"c", 400}}, {"b", "c"}},
      {"an answer larger than the whole cache is not kept", {{"a", 10}, {"b", 2000}}, {"a"}},
      {"a key stored again replaces its entry", {{"a", 10}, {"a", 900}, {"b", 10}}, {"a", "b"}},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.why);
    server::AnswerCache cache(std::chrono::minutes(1), {3, 1000});
    for (const auto& [key, size] : item.stored) {
      // A key starting with '?' is a read of the rest of the key. In the second case, reading a
      // after a, b and c makes b the least recently used, so storing d drops b.
      if (key.front() == '?') {
        EXPECT_TRUE(cache.find(key.substr(1)));
      } else {
        cache.store(key, answer(size));
      }
    }
    std::set<std::string> kept;
    for (const char* key : {"a", "b", "c", "d"}) {
      if (cache.find(key)) kept.insert(key);
    }
    EXPECT_EQ(kept, item.kept);
    // Whatever is kept, the bytes held must stay within the bound.
    EXPECT_LE(cache.byteCount(), 1000u);
  }
}

server::SentAnswer answerOf(const std::string& text) {
  return server::SentAnswer{200, std::make_shared<const std::string>(text)};
}

// Asks the cache for `key` on a thread of its own and holds the making of the
// answer until finish(), so that a test can act while it is being made.
class HeldMaking {
 public:
  // The thread asks the cache for the key. Its maker signals started_ and then blocks on release_
  // until finish(). thread_ is declared last, so it starts only after the promises, the shared
  // future and made_ are constructed.
  HeldMaking(server::AnswerCache& cache, const std::string& key, const std::string& text)
      : thread_([this, &cache, key, text] {
          // made_ is written only by this thread, and finish() reads it only after join, so the
          // two never touch it at the same time.
          made_ = cache.obtain(key, [&] {
            started_.set_value();
            release_.wait();
            return answerOf(text);
          });
        }) {}
  // Releasing and joining here keeps a still-joinable std::thread from being destroyed, which
  // would call std::terminate, when a test ends early.
  ~HeldMaking() { finish(); }
  HeldMaking(const HeldMaking&) = delete;
  HeldMaking& operator=(const HeldMaking&) = delete;

  // A promise's future can be taken only once, so started() may be called at most once per object.
  // It waits up to ten seconds for the maker to begin.
  bool started() {
    return started_.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  }
  // Lets the making end; the answer it made.
  server::SentAnswer finish() {
    // The joinable guard makes finish() safe to call again, as the destructor does after a test.
    // Without it the second call would set the promise twice, which throws.
    if (thread_.joinable()) {
      finish_.set_value();
      thread_.join();
    }
    return made_;
  }

 private:
  std::promise<void> started_;
  std::promise<void> finish_;
  std::shared_future<void> release_ = finish_.get_future().share();
  server::SentAnswer made_;
  std::thread thread_;
};

// With a negative lifetime, every stored answer has already expired. A lone find therefore gets
// nothing. While one caller is remaking the answer, find and obtain both get the old answer at
// once.
TEST(AnswerCacheTest, AnExpiredAnswerIsMadeOnceWhileOthersAreGivenTheOldOne) {
  // Every kept answer has expired at once.
  server::AnswerCache cache(std::chrono::milliseconds(-1));
  cache.store("list", answerOf("old"));
  EXPECT_FALSE(cache.find("list")) << "expired, and no one is making it again";
  HeldMaking remaking(cache, "list", "new");
  ASSERT_TRUE(remaking.started());
  const auto found = cache.find("list");
  ASSERT_TRUE(found);
  EXPECT_EQ(*found->text, "old") << "found without waiting for the new one";
  int madeMeanwhile = 0;
  // This maker must not run while another remaking is under way. madeMeanwhile stays 0 and the old
  // answer is returned.
  const server::SentAnswer meanwhile = cache.obtain("list", [&] {
    ++madeMeanwhile;
    return answerOf("again");
  });
  // The held remaking still returns its own new answer to its own caller.
  EXPECT_EQ(*remaking.finish().text, "new");
  EXPECT_EQ(madeMeanwhile, 0);
  EXPECT_EQ(*meanwhile.text, "old");
}

// An answer whose making began before a clear is returned to the caller that asked for it but is
// not stored, so a later find misses.
TEST(AnswerCacheTest, AnAnswerMadeAcrossAClearIsHandedOutButNotKept) {
  server::AnswerCache cache(std::chrono::minutes(1));
  HeldMaking making(cache, "list", "before the write");
  ASSERT_TRUE(making.started());
  cache.clear();  // a write came in while the answer was being made
  EXPECT_EQ(*making.finish().text, "before the write");
  EXPECT_FALSE(cache.find("list")) << "it may be out of date";
}

}  // namespace
}  // namespace tunora::test
