// Uploads to the storage host, the file host, publishing with uploaded
// objects, song activity, and what survives a restart.

#include "PngFixture.h"
#include "ServerHarness.h"

#include "server/Database.h"
#include "server/FileStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <csignal>

namespace tunora::test {
namespace {

// Computes the zlib CRC-32 of the bytes, starting from 0, as decimal text, which is the form the
// upload form's crc32 field carries.
std::string crcText(const std::string& data) {
  return std::to_string(
      ::crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Encodes a real 8×8 JPEG through Qt, so it has readable dimensions and stays far under any size
// limit.
std::string smallJpeg() {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  return bytes.toStdString();
}

// The explicit length of 24 is needed because the literal holds NUL bytes; without it the string
// would stop at the first \0. The 500 padding bytes follow a header with "ftyp" at offset 4.
std::string smallM4a() {
  return std::string(
             "\0\0\0\x18"
             "ftypM4A \0\0\0\0M4A isom",
             24) +
         std::string(500, 'a');
}

struct Upload {
  std::string token, key, crc, content;
};

// Posts a multipart form to the upload port. It returns 0 when no response arrives, otherwise the
// HTTP status. The body is parsed with exceptions off, so a non-JSON body leaves a discarded value
// in answer instead of throwing.
int upload(TestServer& server, const Upload& upload, nlohmann::json* answer = nullptr) {
  httplib::Client http("127.0.0.1", server.service().uploadPort());
  const httplib::MultipartFormDataItems form = {{"token", upload.token, "", ""},
                                                {"key", upload.key, "", ""},
                                                {"crc32", upload.crc, "", ""},
                                                {"file", upload.content, "file", "application/octet-stream"}};
  const auto response = http.Post("/", form);
  if (!response) return 0;
  if (answer) *answer = nlohmann::json::parse(response->body, nullptr, false);
  return response->status;
}

class StorageTest : public ::testing::Test {
 protected:
  // Every StorageTest runs signed in as the demo user.
  void SetUp() override { ASSERT_EQ(server.signIn(client, server::Seeder::kDemoMobile).code(), 0); }

  std::string tokenFor(const char* bucket) {
    const Answer answer = client.get("common/upload_token", {{"bucket", bucket}});
    EXPECT_TRUE(answer.result().is_string()) << answer.body.dump();
    // An empty token is returned when the result isn't a string, so the later upload fails on its
    // status rather than throwing inside json.
    return answer.result().is_string() ? answer.result().get<std::string>() : "";
  }

  // Writes an object and its record, as a seed does.
  void storeRecorded(const std::string& key, const std::string& content) {
    const QByteArray bytes = QByteArray::fromStdString(content);
    ASSERT_TRUE(server.service().files().write(key, bytes));
    server.service().database().write(
        [&](server::Connection& db) { server::recordFile(db, key, "qelvo-picture", bytes, ""); });
  }

  TestServer server;
  ApiClient client = server.client();
};

TEST_F(StorageTest, UploadedPictureIsServedAndResumesWithRange) {
  const std::string picture = smallJpeg();
  nlohmann::json answer;
  ASSERT_EQ(
      upload(server, {tokenFor("qelvo-picture"), "jpg/1765.5/abc123", crcText(picture), picture}, &answer),
      200);
  EXPECT_EQ(answer["key"], "jpg/1765.5/abc123");

  auto& http = client.http();
  // The image-processing query asks for a thumbnail, but the exact original bytes must come back.
  const auto whole =
      http.Get("/files/jpg/1765.5/abc123?imageMogr2/auto-orient/thumbnail/!750x750r/format/jpg");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  EXPECT_EQ(whole->body, picture) << "the query is ignored";
  EXPECT_EQ(whole->get_header_value("Content-Type"), "image/jpeg");
  const std::string etag = whole->get_header_value("ETag");
  EXPECT_FALSE(etag.empty());
  EXPECT_FALSE(whole->get_header_value("Last-Modified").empty());

  // An open-ended range from byte 100 must give 206 and the tail of the picture.
  const auto rest = http.Get("/files/jpg/1765.5/abc123", {{"Range", "bytes=100-"}});
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest->status, 206);
  EXPECT_EQ(rest->body, picture.substr(100)) << "a download resumes where it stopped";
  // Sending back the ETag from the full response must give 304 with no new body.
  const auto unchanged = http.Get("/files/jpg/1765.5/abc123", {{"If-None-Match", etag}});
  ASSERT_TRUE(unchanged);
  EXPECT_EQ(unchanged->status, 304);
}

TEST_F(StorageTest, SeededFilesAreWhatTheClientExpects) {
  const auto singer = client.get("singer/singer01").result();
  const auto sound = client.http().Get(("/files/" + singer["sound"]["path"].get<std::string>()).c_str());
  ASSERT_TRUE(sound);
  // rfind with position 0 only matches at the start, so this checks the zip signature as a prefix.
  EXPECT_EQ(sound->body.rfind("PK\x03\x04", 0), 0u) << "the voice library is a zip";
  EXPECT_EQ(static_cast<int64_t>(sound->body.size()), singer["sound"]["size"].get<int64_t>());
  EXPECT_NE(sound->body.find("inf.n"), std::string::npos);
  EXPECT_NE(sound->body.find("voice.n"), std::string::npos);

  const auto song = client.get("song/song01").result();
  const auto audio = client.http().Get(("/files/" + song["audio"]["path"].get<std::string>()).c_str());
  ASSERT_TRUE(audio);
  // In an MP4/M4A file the first box type sits at bytes 4 to 7, after the 4-byte box size.
  EXPECT_EQ(audio->body.compare(4, 4, "ftyp"), 0) << "songs are M4A";
  EXPECT_EQ(audio->get_header_value("Content-Type"), "audio/mp4");
  // Both the audio _id and its name are checked for '/' and '%'.
  for (const auto& [field, id] : {std::pair{"_id", song["audio"]["_id"]}, {"name", song["audio"]["name"]}}) {
    const std::string text = id;
    EXPECT_EQ(text.find_first_of("/%"), std::string::npos) << field << " becomes a file name on the device";
  }
}

TEST_F(StorageTest, UploadsThatDoNotCheckOutAreRefused) {
  const std::string picture = smallJpeg();
  const std::string token = tokenFor("qelvo-picture");
  struct Case {
    const char* why;
    Upload upload;
    int status;
  };
  // Each case breaks one rule of an otherwise valid upload. The expected statuses are: a CRC
  // mismatch or a missing CRC gives 400, an unknown token 401, a key outside the prefix or with ..
  // gives 400, non-image bytes 415, empty content 413, and a JPEG cut to 30 bytes 415.
  const Case cases[] = {
      {"CRC of other bytes", {token, "jpg/1/a", crcText(picture + "x"), picture}, 400},
      {"no CRC", {token, "jpg/1/a", "", picture}, 400},
      {"unknown token", {"0123456789abcdef", "jpg/1/a", crcText(picture), picture}, 401},
      {"key outside the bucket's prefix", {token, "m4a/1/a.m4a", crcText(picture), picture}, 400},
      {"key climbing out", {token, "jpg/../../tunora.db", crcText(picture), picture}, 400},
      {"not a picture", {token, "jpg/1/a", crcText("hello"), "hello"}, 415},
      {"empty file", {token, "jpg/1/a", crcText(""), ""}, 413},
      {"a picture without a readable size",
       {token, "jpg/1/a", crcText(picture.substr(0, 30)), picture.substr(0, 30)},
       415},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.why);
    nlohmann::json answer;
    EXPECT_EQ(upload(server, item.upload, &answer), item.status);
    EXPECT_TRUE(answer.contains("error"));
  }
  // Every case used the key jpg/1/a, so a 404 here means no refused upload left a file behind.
  const auto stored = client.http().Get("/files/jpg/1/a");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->status, 404) << "nothing was stored";
  // An unknown bucket is refused with 422 while signed in. Once signed out, even a known bucket
  // gives 401.
  EXPECT_EQ(client.get("common/upload_token", {{"bucket", "other-bucket"}}).code(), 422);
  client.signOut();
  EXPECT_EQ(client.get("common/upload_token", {{"bucket", "qelvo-picture"}}).code(), 401);
}

TEST(StorageExpiryTest, ExpiredUploadTokenIsRefused) {
  // The token lifetime is cut to 60 clock units. The upload after 50 units is in time, while the
  // second comes at 70, past the lifetime.
  TestServer server([](server::ServiceSettings& settings) { settings.uploadTokenLifetime = 60; });
  ApiClient client = server.client();
  ASSERT_EQ(server.signIn(client, server::Seeder::kDemoMobile).code(), 0);
  const std::string token = client.get("common/upload_token", {{"bucket", "qelvo-picture"}}).result();
  const std::string picture = smallJpeg();
  server.advanceClock(50);
  EXPECT_EQ(upload(server, {token, "jpg/1/in-time", crcText(picture), picture}), 200);
  server.advanceClock(20);
  EXPECT_EQ(upload(server, {token, "jpg/1/late", crcText(picture), picture}), 401);
}

TEST_F(StorageTest, PicturesOverTheirPixelLimitAreRefusedByTheirHeader) {
  const std::string token = tokenFor("qelvo-picture");
  struct Case {
    const char* format;
    QSize claimed;
    int status;
  };
  // The limit is 4096×4096 = 16,777,216 pixels. A width of 4097 is just over it. 16384×1025 gives
  // 16,793,600, one 16384-pixel row over, and 5600×5600 is far over.
  const Case cases[] = {
      {"PNG", {4096, 4096}, 200}, {"PNG", {4097, 4096}, 413},  {"PNG", {5600, 5600}, 413},
      {"JPG", {4096, 4096}, 200}, {"JPG", {16384, 1025}, 413}, {"JPG", {5600, 5600}, 413},
  };
  int index = 0;
  for (const Case& item : cases) {
    SCOPED_TRACE(std::string(item.format) + " " + std::to_string(item.claimed.width()) + "x" +
                 std::to_string(item.claimed.height()));
    const std::string picture = pictureClaiming(item.format, item.claimed).toStdString();
    // Each case gets its own key, so a refused case can't find a file stored by an earlier
    // accepted one.
    const std::string key = "jpg/2/" + std::to_string(index++);
    nlohmann::json answer;
    EXPECT_EQ(upload(server, {token, key, crcText(picture), picture}, &answer), item.status);
    if (item.status == 200) continue;
    EXPECT_EQ(answer.value("error", ""), "图片太大了，最多 4096×4096 像素，请换一张小一些的图片");
    const auto stored = client.http().Get(("/files/" + key).c_str());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, 404) << "nothing was stored";
  }
}

TEST_F(StorageTest, AnotherUsersKeyCannotBeOverwrittenOrUsed) {
  const std::string picture = smallJpeg();
  ASSERT_EQ(upload(server, {tokenFor("qelvo-picture"), "jpg/2/mine", crcText(picture), picture}), 200);
  ApiClient other = server.client("device-B");
  ASSERT_EQ(server.signIn(other, "13912345678").code(), 0);
  const std::string otherToken = other.get("common/upload_token", {{"bucket", "qelvo-picture"}}).result();
  // The second user's own valid token can't overwrite a key the first user stored; this gives 403.
  EXPECT_EQ(upload(server, {otherToken, "jpg/2/mine", crcText(picture), picture}), 403);
  const std::string otherId = other.headers().find("Api-User-Id")->second;
  // The second user also can't point their avatar at the first user's object; this gives 422.
  EXPECT_EQ(other.put("user/" + otherId, {{"avatarPath", "jpg/2/mine"}}).code(), 422);
}

// Uploads a cover and an audio file as the signed-in user; their keys.
std::pair<std::string, std::string> uploadSongFiles(TestServer& server, ApiClient& client) {
  const std::string picture = smallJpeg();
  const std::string audio = smallM4a();
  const std::string pictureToken = client.get("common/upload_token", {{"bucket", "qelvo-picture"}}).result();
  const std::string mediaToken = client.get("common/upload_token", {{"bucket", "qelvo-media"}}).result();
  EXPECT_EQ(upload(server, {pictureToken, "jpg/3/cover", crcText(picture), picture}), 200);
  EXPECT_EQ(upload(server, {mediaToken, "m4a/3/song.m4a", crcText(audio), audio}), 200);
  // The keys are fixed, and the upload statuses are only EXPECTed, so the caller still gets the
  // keys when an upload fails.
  return {"jpg/3/cover", "m4a/3/song.m4a"};
}

TEST_F(StorageTest, PublishingMakesASongOfTheUploadsAndRaisesTheCounts) {
  const auto [cover, audio] = uploadSongFiles(server, client);
  // Counts are read before publishing, so the checks below can demand exactly one more.
  const int tuneSongs = client.get("tune/tune05").result()["songCount"];
  const int eventSongs = client.get("event/event01").result()["songCount"];
  const Params song = {{"name", "新歌"},       {"intro", "第一首"},
                       {"coverPath", cover},   {"audioPath", audio},
                       {"tuneId", "tune05"},   {"singerId", "singer02"},
                       {"eventId", "event01"}, {"lrc", "[1 3 0 4]我们唱歌\n[4 6 4 2]啊啊"}};
  const Answer created = client.post("song", song);
  ASSERT_EQ(created.code(), 0) << created.body.dump();
  const auto& model = created.result();
  EXPECT_FALSE(model["_id"].get<std::string>().empty());
  EXPECT_EQ(model["owner"]["_id"], server::Seeder::kDemoUserId);
  // The audio URL is built from the API port plus /files/ and the uploaded key.
  EXPECT_EQ(model["audio"]["url"],
            "http://127.0.0.1:" + std::to_string(server.service().apiPort()) + "/files/" + audio);
  EXPECT_EQ(model["tune"]["_id"], "tune05");
  EXPECT_EQ(client.get("tune/tune05").result()["songCount"], tuneSongs + 1);
  EXPECT_EQ(client.get("event/event01").result()["songCount"], eventSongs + 1);
  const auto newest = client.get("song", {{"orderBy", "createTime DESC"}}).result();
  // The newest-first list must put the new song first, so a list cached before the post can't
  // still be served.
  EXPECT_EQ(newest[0]["_id"], model["_id"]) << "cached lists see the new song";

  struct Refusal {
    const char* why;
    std::pair<const char*, const char*> change;
    int code;
  };
  // Each refusal overrides one field of the valid song above. A blank name, unparseable lyrics, or
  // the seed's own audio gives 422; an unknown tune or event gives 404.
  for (const Refusal& refusal :
       {Refusal{"no name", {"name", ""}, 422}, Refusal{"unknown tune", {"tuneId", "tune99"}, 404},
        Refusal{"unknown event", {"eventId", "event99"}, 404},
        Refusal{"seeded audio is not the user's", {"audioPath", "seed/song/song01.m4a"}, 422},
        Refusal{"lyric text that does not parse", {"lrc", "[1 2 3]啊"}, 422}}) {
    SCOPED_TRACE(refusal.why);
    Params changed = song;
    changed[refusal.change.first] = refusal.change.second;
    EXPECT_EQ(client.post("song", changed).code(), refusal.code);
  }
}

TEST_F(StorageTest, NewAccountsPublishOnlyWithACompletedProfile) {
  ApiClient fresh = server.client("device-N");
  ASSERT_EQ(server.signIn(fresh, "13912345678").code(), 0);
  const auto [cover, audio] = uploadSongFiles(server, fresh);
  const Params song = {{"name", "新歌"},
                       {"coverPath", cover},
                       {"audioPath", audio},
                       {"tuneId", "tune05"},
                       {"singerId", "singer02"}};
  // A freshly signed-in account is refused with 403 until its profile has a nickname, gender and
  // avatar. After that, isNew reads false and the same post succeeds.
  EXPECT_EQ(fresh.post("song", song).code(), 403);
  const std::string id = fresh.headers().find("Api-User-Id")->second;
  const Answer completed =
      fresh.put("user/" + id, {{"nickname", "新人"}, {"gender", "2"}, {"avatarPath", cover}});
  ASSERT_EQ(completed.code(), 0) << completed.body.dump();
  EXPECT_EQ(completed.result()["isNew"], false);
  EXPECT_EQ(completed.result()["avatar"]["path"], cover);
  EXPECT_EQ(fresh.post("song", song).code(), 0);
}

TEST_F(StorageTest, VotesBulletsAndReportsActForTheRequester) {
  const auto song = [this] { return client.get("song/song06").result(); };
  const int votes = song()["voteCount"];
  EXPECT_EQ(song()["hasVoted"], false);
  // Voting twice counts once, and unvoting twice returns the count to where it began.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(client.post("song/song06/vote").code(), 0);
  EXPECT_EQ(song()["voteCount"], votes + 1);
  EXPECT_EQ(song()["hasVoted"], true);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(client.post("song/song06/unvote").code(), 0);
  EXPECT_EQ(song()["voteCount"], votes);
  // Unvoting a song with no votes succeeds and leaves its count at 0, not -1.
  EXPECT_EQ(client.post("song/song09/unvote").code(), 0) << "unvoting what was never voted is fine";
  EXPECT_EQ(client.get("song/song09").result()["voteCount"], 0);

  const Answer bullet =
      client.post("bullet", {{"songId", "song01"}, {"content", " 好听 "}, {"timepoint", "31500"}});
  ASSERT_EQ(bullet.code(), 0) << bullet.body.dump();
  // Surrounding spaces are trimmed from the content.
  EXPECT_EQ(bullet.result()["content"], "好听");
  EXPECT_EQ(bullet.result()["owner"]["_id"], server::Seeder::kDemoUserId);
  // With block=1, the bullet at 31500 must come back among bullets whose timepoints all lie in
  // [30000, 60000).
  const auto block =
      client.get("bullet", {{"songId", "song01"}, {"page", "0"}, {"limit", "500"}, {"block", "1"}}).result();
  ASSERT_FALSE(block.empty());
  for (const auto& item : block) {
    EXPECT_GE(item["timepoint"].get<int>(), 30000);
    EXPECT_LT(item["timepoint"].get<int>(), 60000);
  }
  EXPECT_NE(std::find_if(block.begin(), block.end(),
                         [&](const auto& b) { return b["_id"] == bullet.result()["_id"]; }),
            block.end());
  // Content that is blank or 30 characters long, and timepoints of -5 or 99999999, are each
  // refused with 422.
  for (const Params& bad :
       {Params{{"songId", "song01"}, {"content", "   "}, {"timepoint", "1000"}},
        Params{{"songId", "song01"}, {"content", std::string(30, 'a')}, {"timepoint", "1000"}},
        Params{{"songId", "song01"}, {"content", "好"}, {"timepoint", "-5"}},
        Params{{"songId", "song01"}, {"content", "好"}, {"timepoint", "99999999"}}}) {
    EXPECT_EQ(client.post("bullet", bad).code(), 422) << bad.at("content") << " @" << bad.at("timepoint");
  }
  EXPECT_EQ(client.post("bullet", {{"songId", "nosong"}, {"content", "好"}, {"timepoint", "1"}}).code(), 404);

  // A client that never signed in can still report, and repeated reports also succeed. Only an
  // unknown song gives 404.
  ApiClient anonymous = server.client("device-R");
  EXPECT_EQ(anonymous.post("song/song05/report").result()["success"], true);
  EXPECT_EQ(anonymous.post("song/song05/report").code(), 0) << "reporting twice is harmless";
  EXPECT_EQ(anonymous.post("song/nosong/report").code(), 404);
}

TEST_F(StorageTest, DeviceRegistrationEchoesThePushToken) {
  ApiClient device = server.client("device-Z");
  const Params registration = {
      {"deviceKey", "device-Z"}, {"version", "1.0.0"}, {"channel", "App Store"}, {"system", "PC,Linux 6"}};
  // Without a token the answer is an empty object. With one, the token is echoed back.
  EXPECT_EQ(device.post("device", registration).result(), nlohmann::json::object());
  Params withToken = registration;
  withToken["token"] = "abcdef0123";
  EXPECT_EQ(device.post("device", withToken).result()["token"], "abcdef0123");
}

TEST_F(StorageTest, RestartKeepsAccountsContentFilesAndSessions) {
  const auto [cover, audio] = uploadSongFiles(server, client);
  const Answer created = client.post("song", {{"name", "留下"},
                                              {"coverPath", cover},
                                              {"audioPath", audio},
                                              {"tuneId", "tune01"},
                                              {"singerId", "singer01"}});
  ASSERT_EQ(created.code(), 0);
  ASSERT_EQ(client.post("user/user07/follow").code(), 0);
  // These headers are captured so the pre-restart session signature can be replayed after the
  // restart.
  const auto headersBefore = client.headers();

  server.restart();
  ApiClient after = server.client();
  // signIn with an empty token only sets the user id. The tamper hook then swaps in all four
  // signing headers from before the restart, so the follow check passes only if that old signature
  // still verifies.
  after.signIn(server::Seeder::kDemoUserId, "");
  after.tamper([&headersBefore](httplib::Headers& headers) {
    // The same session signature as before the restart.
    for (const char* name : {"Api-User-Id", "Api-User-Token", "Api-Timestamp", "Api-Token"}) {
      // Headers is a multimap, so the old value is erased first; emplace alone would add a second
      // value.
      headers.erase(name);
      headers.emplace(name, headersBefore.find(name)->second);
    }
  });
  const Answer song = after.get("song/" + created.result()["_id"].get<std::string>());
  ASSERT_EQ(song.code(), 0);
  EXPECT_EQ(song.result()["name"], "留下");
  EXPECT_EQ(after.get("user/user07").result()["hasFollowed"], true) << "the session still signs";
  const auto file = after.http().Get(("/files/" + audio).c_str());
  ASSERT_TRUE(file);
  EXPECT_EQ(file->body, smallM4a());
}

TEST_F(StorageTest, RangesAreAnsweredForWhatTheFileHolds) {
  const auto whole = client.http().Get("/files/seed/song/song01.m4a");
  ASSERT_TRUE(whole);
  const std::string bytes = whole->body;
  const size_t size = bytes.size();
  ASSERT_GT(size, 1000u);
  struct Case {
    std::string range;
    int status;
    std::string body;
    std::string contentRange;
  };
  const std::string total = "/" + std::to_string(size);
  const Case cases[] = {
      {"bytes=0-99", 206, bytes.substr(0, 100), "bytes 0-99" + total},
      {"bytes=100-", 206, bytes.substr(100), "bytes 100-" + std::to_string(size - 1) + total},
      {"bytes=-10", 206, bytes.substr(size - 10),
       "bytes " + std::to_string(size - 10) + "-" + std::to_string(size - 1) + total},
      {"bytes=10-" + std::to_string(size * 4), 206, bytes.substr(10),
       "bytes 10-" + std::to_string(size - 1) + total},
      {"bytes=" + std::to_string(size) + "-", 416, "", "bytes */" + std::to_string(size)},
      {"bytes=18446744073709551000-", 416, "", "bytes */" + std::to_string(size)},
      {"bytes=5-2", 200, bytes, ""},
      {"bytes=0-1,5-6", 200, bytes, ""},
      {"lines=0-5", 200, bytes, ""},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.range);
    const auto answer = client.http().Get("/files/seed/song/song01.m4a", {{"Range", item.range}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, item.status);
    // The body of a 416 is not compared.
    if (item.status != 416) {
      EXPECT_EQ(answer->body, item.body);
    }
    EXPECT_EQ(answer->get_header_value("Content-Range"), item.contentRange);
    // Content-Length must match the body actually sent in every case, the 416 ones included.
    EXPECT_EQ(answer->get_header_value("Content-Length"), std::to_string(answer->body.size()));
  }
}

TEST_F(StorageTest, TheDataFolderIsTheServiceUsersAloneAlsoWhenLeftOpen) {
  const QString folder = QString::fromStdString(server.dataDir());
  const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  // The folder, the store, the database and the key file must each be owner read/write with no
  // group or other bits.
  const QString paths[] = {folder, folder + "/files", folder + "/tunora.db", folder + "/server.key"};
  const auto expectOwnerOnly = [&] {
    for (const QString& path : paths) {
      SCOPED_TRACE(path.toStdString());
      const auto permissions = QFileInfo(path).permissions();
      EXPECT_EQ(permissions & others, 0) << std::hex << permissions;
      EXPECT_EQ(permissions & owner, owner);
    }
  };
  expectOwnerOnly();
  // What an older version, or a copy made without care, leaves behind.
  const auto readable = QFileDevice::ReadGroup | QFileDevice::ReadOther;
  // Group and other read bits are added, and the restart must strip them again.
  for (const QString& path : paths) {
    ASSERT_TRUE(QFile::setPermissions(path, QFileInfo(path).permissions() | readable));
  }
  server.restart();
  expectOwnerOnly();
}

TEST_F(StorageTest, SymbolicLinksInTheStoreAreNeverFollowed) {
  const QString files = QString::fromStdString(server.dataDir()) + "/files";
  // A link to the key file and a link to the whole data folder are placed inside the served store.
  // All three requests through them must be 404.
  ASSERT_TRUE(QFile::link(QString::fromStdString(server.dataDir()) + "/server.key", files + "/seed/key"));
  ASSERT_TRUE(QFile::link(QString::fromStdString(server.dataDir()), files + "/seed/data"));
  for (const char* path :
       {"/files/seed/key", "/files/seed/data/tunora.db", "/files/seed/data/files/seed/song/song01.m4a"}) {
    SCOPED_TRACE(path);
    const auto answer = client.http().Get(path);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 404);
  }
}

TEST_F(StorageTest, OnlyRecordedFilesWithASingleLinkAreServed) {
  const std::string data = server.dataDir();
  const std::string files = data + "/files/";
  const std::string serverKey = data + "/server.key";
  storeRecorded("jpg/7/recorded", smallJpeg());
  storeRecorded("jpg/7/linked", smallJpeg());
  const auto status = [this](const std::string& key) {
    const auto answer = client.http().Get(("/files/" + key).c_str());
    return answer ? answer->status : 0;
  };
  // Served once, so what is known of them is kept.
  ASSERT_EQ(status("jpg/7/recorded"), 200);
  ASSERT_EQ(status("jpg/7/linked"), 200);
  // The recorded name is replaced by a hard link to the key file. The name and record stay, but
  // the file behind them is different.
  ASSERT_EQ(::unlink((files + "jpg/7/recorded").c_str()), 0);
  ASSERT_EQ(::link(serverKey.c_str(), (files + "jpg/7/recorded").c_str()), 0);
  // A second name is given to the linked file outside the store, raising its link count to 2.
  ASSERT_EQ(::link((files + "jpg/7/linked").c_str(), (data + "/elsewhere").c_str()), 0);
  ASSERT_EQ(::link(serverKey.c_str(), (files + "jpg/7/unrecorded").c_str()), 0);
  {
    QFile stray(QString::fromStdString(files + "seed/stray.txt"));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.write("never uploaded");
  }
  struct Case {
    const char* why;
    std::string key;
  };
  const Case cases[] = {
      {"a recorded key now a hard link to the server key", "jpg/7/recorded"},
      {"a recorded file with a second link", "jpg/7/linked"},
      {"a hard link to the server key without a record", "jpg/7/unrecorded"},
      {"a plain file without a record", "seed/stray.txt"},
  };
  // A second round checks that a 404 isn't later turned into a 200 by anything kept from the
  // first.
  for (int round = 0; round < 2; ++round) {
    for (const Case& item : cases) {
      SCOPED_TRACE(std::string(item.why) + (round == 0 ? "" : ", asked again"));
      EXPECT_EQ(status(item.key), 404);
    }
  }
  EXPECT_EQ(status("seed/song/song01.m4a"), 200) << "the seed's recorded files are served";
}

TEST_F(StorageTest, AFileReplacedUnderItsKeyIsServedAsItIsNow) {
  // A key without an extension: its kind comes from the content alone.
  const std::string key = "jpg/9/replaced";
  struct Stored {
    std::string content;
    std::string type;
  };
  // The JPEG, then the M4A, then the JPEG again are written under one key. Each time, the type and
  // ETag must reflect the current bytes, not the previous ones.
  for (const Stored& stored : {Stored{smallJpeg(), "image/jpeg"}, Stored{smallM4a(), "audio/mp4"},
                               Stored{smallJpeg(), "image/jpeg"}}) {
    SCOPED_TRACE(stored.type);
    storeRecorded(key, stored.content);
    const auto answer = client.http().Get(("/files/" + key).c_str());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, stored.content);
    EXPECT_EQ(answer->get_header_value("Content-Type"), stored.type);
    // The ETag must start with a quote, the content size, and a dash.
    EXPECT_EQ(answer->get_header_value("ETag").rfind("\"" + std::to_string(stored.content.size()) + "-", 0),
              0u);
  }
}

TEST_F(StorageTest, FilesLeftWithoutTheirRecordAreRemovedAtStart) {
  const std::string picture = smallJpeg();
  ASSERT_EQ(upload(server, {tokenFor("qelvo-picture"), "jpg/4/kept", crcText(picture), picture}), 200);
  const QString files = QString::fromStdString(server.dataDir()) + "/files";
  // What a kill between the file's rename and its record's commit leaves,
  // and a temporary file of a write cut short.
  for (const QString& orphan : {files + "/m4a/9/lost.m4a", files + "/jpg/4/kept.a1B2c3"}) {
    QDir().mkpath(QFileInfo(orphan).path());
    QFile file(orphan);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("left over");
  }
  server.restart();
  EXPECT_FALSE(QFile::exists(files + "/m4a/9/lost.m4a"));
  EXPECT_FALSE(QFile::exists(files + "/jpg/4/kept.a1B2c3"));
  ApiClient after = server.client();
  for (const char* kept : {"/files/jpg/4/kept", "/files/seed/song/song01.m4a"}) {
    const auto answer = after.http().Get(kept);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200) << kept << " has its record and stays";
  }
}

// Writes past `bytes` fail in this process while it lives, as on a full disk.
class FileSizeLimit {
 public:
  // SIGXFSZ would otherwise terminate the process on an over-limit write. Ignoring it makes the
  // write fail with EFBIG instead.
  explicit FileSizeLimit(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limited = saved_;
    // Only the soft limit is lowered, so the destructor can raise it back without privilege.
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  // Copying is deleted because two owners would each restore the saved limit.
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
};

TEST_F(StorageTest, AFullDiskGivesClearAnswersAndSongPagesStillRead) {
  const std::string token = tokenFor("qelvo-picture");
  const std::string picture = smallJpeg();
  ApiClient listener = server.client("device-full");
  nlohmann::json uploadAnswer;
  int uploadStatus = 0;
  Answer page, bullet;
  {
    // The server under test runs in this process, so its writes also hit the 64-byte cap. The
    // scope restores room before the checks below.
    const FileSizeLimit full(64);
    uploadStatus = upload(server, {token, "jpg/5/full", crcText(picture), picture}, &uploadAnswer);
    page = listener.get("song/song07");
    bullet = client.post("bullet",
                         {{"songId", "song07"}, {"content", std::string(20, 'x')}, {"timepoint", "1000"}});
  }
  // A failed store must give 507 with a readable error. The song page must still read even though
  // its play can't be recorded, and the failed bullet must give a 5xx envelope with a message.
  EXPECT_EQ(uploadStatus, 507);
  EXPECT_NE(uploadAnswer.value("error", "").find("could not be stored"), std::string::npos)
      << uploadAnswer.dump();
  EXPECT_EQ(page.code(), 0) << "the play could not be counted, the page still reads";
  EXPECT_EQ(page.result()["_id"], "song07");
  EXPECT_GE(bullet.status, 500) << bullet.body.dump();
  EXPECT_FALSE(bullet.message().empty()) << "an envelope that says what went wrong";
  // The failed upload left nothing under its key, and the same upload succeeds once the limit is
  // lifted.
  EXPECT_EQ(client.http().Get("/files/jpg/5/full")->status, 404);
  EXPECT_EQ(upload(server, {token, "jpg/5/full", crcText(picture), picture}), 200)
      << "with room again it stores";
}

}  // namespace
}  // namespace tunora::test
