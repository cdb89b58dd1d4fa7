// What the service's HTTP layer does with requests it must refuse, bodies of
// every size its own limits allow, and clients that are slow or many.

#include "ServerHarness.h"

#include <memory>
#include <vector>

namespace tunora::test {
namespace {

// Each test gets its own TestServer and a client made by it. apiRequest reuses that client's
// signed header lines, so only the part under test is malformed.
class HttpLimitsTest : public ::testing::Test {
 protected:
  // A raw API request with the signed headers, `extra` header lines and `body`.
  std::string apiRequest(const std::string& method, const std::string& path, const std::string& extra,
                         const std::string& body = "") {
    // Each line in extra must end in \r\n. The lone \r\n after them closes the head, and body is
    // appended as given, whatever Content-Length says.
    return method + " /api/" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + client.headerLines() + extra +
           "\r\n" + body;
  }

  TestServer server;
  ApiClient client = server.client();
};

TEST_F(HttpLimitsTest, RefusedRequestsGetTheirStatusAndNothingAfterThemIsRead) {
  // A valid request sent right after each refused one. If the server read past the refusal, it
  // would answer this too, and answerCount would be 2.
  const std::string next =
      "GET /api/common/config HTTP/1.1\r\nHost: 127.0.0.1\r\n" + client.headerLines() + "\r\n";
  std::string manyHeaders;
  // 2000 filler lines of about 27 bytes each, some 54 KB of header in total.
  for (int i = 0; i < 2000; ++i) manyHeaders += "X-Filler-" + std::to_string(i) + ": 0123456789\r\n";
  struct Case {
    const char* why;
    std::string request;
    int status;
    bool envelope;  // the answer is the API's JSON envelope
  };
  // The first two cases give the body length two conflicting ways: 4 against 40, or a length
  // together with chunking. Content-Length 5,000,000 is refused without any body being sent. The
  // chunk size "110000" is hex for 1,114,112 bytes, sent whole as a single chunk. Every case
  // expects the JSON envelope.
  const Case cases[] = {
      {"two different lengths",
       apiRequest(
           "POST", "common/include_tune",
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 4\r\nContent-Length: 40\r\n",
           "a=bc"),
       400, true},
      {"a length and chunks",
       apiRequest("POST", "common/include_tune", "Content-Length: 4\r\nTransfer-Encoding: chunked\r\n",
                  "4\r\na=bc\r\n0\r\n\r\n"),
       400, true},
      {"headers without end", apiRequest("GET", "common/config", manyHeaders), 431, true},
      {"a body larger than any form", apiRequest("POST", "song", "Content-Length: 5000000\r\n"), 413, true},
      {"chunks larger than any form",
       apiRequest("POST", "song", "Transfer-Encoding: chunked\r\n",
                  "110000\r\n" + std::string(0x110000, 'a')),
       413, true},
      {"no such place", "GET /elsewhere HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\n\r\nabc", 404,
       true},
      {"not HTTP", "HELLO\r\n\r\n", 400, true},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.why);
    RawConnection connection(server.service().apiPort());
    ASSERT_TRUE(connection.connected());
    // The refused request and the valid one go out in one send, so both are already in the
    // server's buffer when it refuses the first.
    connection.send(item.request + next);
    const std::string received = connection.readUntilClosed();
    EXPECT_TRUE(connection.closedByPeer());
    EXPECT_EQ(statusOf(received), item.status) << received.substr(0, 200);
    EXPECT_EQ(answerCount(received), 1u) << "the request sent after a refused one is not answered";
    // Parsing with exceptions off turns non-JSON into a discarded value, so is_object() is false
    // instead of throwing. An envelope here means an object whose "code" equals the HTTP status.
    const auto body = nlohmann::json::parse(bodyOf(received), nullptr, false);
    EXPECT_EQ(body.is_object() && body.value("code", 0) == item.status, item.envelope) << bodyOf(received);
  }
}

TEST_F(HttpLimitsTest, PipelinedRequestsAreAnsweredInOrder) {
  RawConnection connection(server.service().apiPort());
  ASSERT_TRUE(connection.connected());
  // Both requests are written at once. The answers, read one at a time, must come back in the
  // order sent, and the connection must stay open.
  connection.send(apiRequest("GET", "tune/tune01", "") + apiRequest("GET", "singer/singer01", ""));
  const auto first = nlohmann::json::parse(bodyOf(connection.readAnswer()), nullptr, false);
  const auto second = nlohmann::json::parse(bodyOf(connection.readAnswer()), nullptr, false);
  ASSERT_TRUE(first.is_object() && second.is_object());
  EXPECT_EQ(first["result"]["_id"], "tune01");
  EXPECT_EQ(second["result"]["_id"], "singer01");
  EXPECT_FALSE(connection.closedByPeer());
}

TEST_F(HttpLimitsTest, FormsUpToTheLongestLyricAreRead) {
  // The song form is posted as the signed-in demo user.
  ASSERT_EQ(server.signIn(client, server::Seeder::kDemoMobile).code(), 0);
  // Near the lyric's limit of 20,000 characters, each of three bytes sent as
  // nine: about 160 KB of form.
  std::string lyric;
  // 190 lines of 90 characters make 17,100 characters, plus tags of about 12 characters and 189
  // newlines, so about 19,600 characters in all. Encoded at 9 bytes per character, that is roughly
  // 154 KB of characters alone.
  for (int line = 0; line < 190; ++line) {
    if (line > 0) lyric += "\n";
    lyric += "[" + std::to_string(line * 4) + " " + std::to_string(line * 4 + 4) + " 0 4]";
    for (int i = 0; i < 90; ++i) lyric += "啊";
  }
  const Answer answer =
      client.post("song", {{"name", "长歌"}, {"lrc", lyric}, {"tuneId", "tune01"}, {"singerId", "singer01"}});
  // A 422 about the missing audio, rather than an HTTP-level refusal, shows the form was parsed in
  // full.
  EXPECT_EQ(answer.status, 422) << answer.body.dump();
  EXPECT_EQ(answer.message(), "歌曲音频不存在") << "the whole form was read and checked to its last field";

  // Doubling the lyric gives about 39,000 characters and some 320 KB of form. It must be refused
  // by the lyric rule inside the envelope, not by the HTTP layer.
  const Answer tooLong =
      client.post("song", {{"name", "长歌"}, {"lrc", lyric + lyric}, {"tuneId", "tune01"}});
  EXPECT_EQ(tooLong.code(), 422)
      << "over the lyric's own limit: refused by the service's rule, in its envelope";
}

TEST_F(HttpLimitsTest, SlowClientsDoNotHoldUpOthers) {
  // Far more connections than the service has workers, each with half a header.
  std::vector<std::unique_ptr<RawConnection>> slow;
  // Each of the 300 connections sends a request line and a Host header but never the blank line
  // that ends the head.
  for (int i = 0; i < 300; ++i) {
    slow.push_back(std::make_unique<RawConnection>(server.service().apiPort()));
    ASSERT_TRUE(slow.back()->connected());
    ASSERT_TRUE(slow.back()->send("GET /api/tune HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
  }
  const Answer answer = client.get("tune/tune01");
  EXPECT_EQ(answer.code(), 0) << "answered";
  size_t stillOpen = 0;
  // Counts the slow connections the server has not closed; all 300 must still be open after the
  // client's request was answered.
  for (auto& connection : slow) stillOpen += connection->closedByPeer() ? 0 : 1;
  EXPECT_EQ(stillOpen, slow.size()) << "while the slow ones still held their connections";
}

TEST_F(HttpLimitsTest, AnUploadWithABadTokenIsRefusedBeforeItsFileIsRead) {
  // The token field carries a value the server must refuse, placed before the file part, so the
  // refusal can come before any file byte.
  const std::string boundary = "----limitsboundary";
  const std::string head =
      "--" + boundary + "\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\n0123456789abcdef\r\n--" +
      boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"file\"\r\n\r\n";
  RawConnection connection(server.service().uploadPort());
  ASSERT_TRUE(connection.connected());
  // The file is said to be 30 MiB; only its first bytes are ever sent, and
  // they look like another request.
  const std::string smuggled = "GET /files/seed/song/song01.m4a HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  // Content-Length claims the head plus 30 MiB (31,457,280 bytes), but only the head and the
  // smuggled text are sent. readUntilClosed can return only because the server closes the
  // connection itself.
  connection.send(
      "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=" + boundary +
      "\r\nContent-Length: " + std::to_string(head.size() + 30 * 1024 * 1024) + "\r\n\r\n" + head + smuggled);
  const std::string received = connection.readUntilClosed();
  // Exactly one answer, a 401, and a closed connection: the smuggled GET is never served.
  EXPECT_EQ(statusOf(received), 401) << received.substr(0, 200);
  EXPECT_EQ(answerCount(received), 1u);
  EXPECT_TRUE(connection.closedByPeer());
}

}  // namespace
}  // namespace tunora::test
