/*
 * Tests HttpClient and HttpTransferLoop against loopback servers that misbehave, serve a ranged
 * file, record requests, or gather and hold requests. Most cases run through two drivers, a direct
 * perform on the shared client and a send through a transfer loop, because both must follow the
 * same rules. Those rules cover answer limits and gzip decoding, fetching only http and https,
 * typed failures, throwing callbacks, ranged resumption into a file, reused handles carrying no
 * leftover state, stalls, and idle connections. The loop tests also check concurrency, which
 * thread runs completions, and how sendOrPerform chooses between the caller's thread and the
 * loop's.
 */
#include "Gate.h"
#include "LoopbackHttpServer.h"
#include "RefusingLoopbackPort.h"
#include "platform/HttpClient.h"
#include "platform/HttpTransferLoop.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::Error;
using platform::HttpClient;
using platform::HttpOptions;
using platform::HttpRequest;
using platform::HttpResponse;
using platform::HttpTransferLoop;
using tunora::test::Gate;
using tunora::test::LoopbackHttpServer;

// One mebibyte, used both by the hostile routes and as the body limit. Cases set the limit to
// kLimit or to one byte under it.
constexpr qint64 kLimit = 1024 * 1024;

// One exchange, waited for, through a transfer loop.
HttpResponse sendThroughLoop(const HttpRequest& request, const HttpOptions& options = {}) {
  // One static loop, built with the argument 8, serves every call and lives until the program
  // ends.
  static HttpTransferLoop loop(8);
  std::promise<HttpResponse> answer;
  loop.send(request, options, [&answer](HttpResponse response) { answer.set_value(std::move(response)); });
  // Blocks the caller until the completion fires. The promise lives on this frame, so the
  // completion must have run before get() returns.
  return answer.get_future().get();
}

// The two ways to drive an exchange; the same rules hold for both.
struct Driver {
  const char* name;
  std::function<HttpResponse(const HttpRequest&, const HttpOptions&)> exchange;
};

const std::vector<Driver>& drivers() {
  static const std::vector<Driver> all{
      {"perform", [](const HttpRequest& request,
                     const HttpOptions& options) { return HttpClient::shared().perform(request, options); }},
      {"loop", sendThroughLoop}};
  return all;
}

std::string bytes(std::size_t count, char fill) { return std::string(count, fill); }

// A server that misbehaves in the ways an outside host could.
class HostileServer {
 public:
  HostileServer() {
    auto& routes = server_.routes();
    routes.Get("/endless", [](const httplib::Request&, httplib::Response& response) {
      // Streams 64 KiB chunks without end and with no declared length, so only a running byte
      // count can stop the client.
      response.set_chunked_content_provider("application/octet-stream",
                                            [chunk = bytes(64 * 1024, 'x')](size_t, httplib::DataSink& sink) {
                                              return sink.write(chunk.data(), chunk.size());
                                            });
    });
    routes.Get("/declared", [](const httplib::Request&, httplib::Response& response) {
      // Twice the limit, with its length declared up front.
      response.set_content(bytes(2 * kLimit, 'x'), "application/octet-stream");
    });
    // Zeros compress about a thousandfold: a small answer that decodes huge.
    routes.Get("/bomb", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(bytes(32 * kLimit, '\0'), "text/plain");
    });
    routes.Get("/small", [](const httplib::Request& request, httplib::Response& response) {
      // Echoes two request headers joined in order, so a test can see that both were sent and in
      // which order.
      response.set_header("X-Echo-Order",
                          request.get_header_value("X-First") + request.get_header_value("X-Second"));
      // Exactly kLimit bytes: a limit of kLimit accepts it and a limit of kLimit - 1 refuses it.
      response.set_content(bytes(kLimit, 'x'), "text/plain");
    });
    routes.Get("/to-file", [](const httplib::Request&, httplib::Response& response) {
      // A redirect to a file URL. With redirects followed, the client must refuse the scheme
      // rather than read the local file.
      response.set_redirect("file:///etc/hostname");
    });
    // Answers only once the server stops: later than any client waits.
    slow_.hold();
    routes.Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
      slow_.pass();
      response.set_content("late", "text/plain");
    });
    server_.start();
  }
  ~HostileServer() {
    // Releasing first lets any handler blocked on /slow finish, so stop() is not left waiting on
    // it.
    slow_.release();
    server_.stop();
  }
  HostileServer(const HostileServer&) = delete;
  HostileServer& operator=(const HostileServer&) = delete;
  QString url(const char* path) const { return server_.baseUrl() + path; }

 private:
  Gate slow_;
  LoopbackHttpServer server_;
};

struct LimitCase {
  const char* name;
  const char* path;
  bool gzip;
  Error::Kind expected;
};

class AnswerLimitTest : public ::testing::TestWithParam<LimitCase> {
 protected:
  // One server shared by the whole suite, built before its first test and deleted after its last.
  static inline HostileServer* server = nullptr;
  static void SetUpTestSuite() { server = new HostileServer; }
  static void TearDownTestSuite() { delete server; }
};

TEST_P(AnswerLimitTest, AnAnswerPastItsLimitEndsTheTransfer) {
  HttpRequest request;
  request.url = server->url(GetParam().path);
  if (GetParam().gzip) request.headers = {{"Accept-Encoding", "gzip"}};
  HttpOptions options;
  // One byte under the body size of /small, so every route except the redirect goes past the
  // limit.
  options.maxBodyBytes = kLimit - 1;
  options.followRedirects = true;
  for (const Driver& driver : drivers()) {
    // Each driver runs in turn, so perform and the loop are held to the same outcome.
    const HttpResponse response = driver.exchange(request, options);
    ASSERT_TRUE(response.error.has_value()) << driver.name;
    EXPECT_EQ(response.error->kind, GetParam().expected)
        << driver.name << ": " << response.error->message.toStdString();
    // No partial body is handed back when the limit ends the transfer.
    EXPECT_TRUE(response.body.isEmpty()) << driver.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, AnswerLimitTest,
    ::testing::Values(LimitCase{"EndlessBody", "/endless", false, Error::Kind::TooLarge},
                      LimitCase{"DeclaredLength", "/declared", false, Error::Kind::TooLarge},
                      LimitCase{"GzipBomb", "/bomb", true, Error::Kind::TooLarge},
                      LimitCase{"OneByteOver", "/small", false, Error::Kind::TooLarge},
                      LimitCase{"RedirectToFile", "/to-file", false, Error::Kind::UnsupportedScheme}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnswerLimitTest, AnAnswerAtItsLimitArrivesWithItsHeaders) {
  HttpRequest request;
  request.url = server->url("/small");
  request.headers = {{"X-First", "a"}, {"X-Second", "b"}};
  HttpOptions options;
  options.maxBodyBytes = kLimit;
  const HttpResponse response = HttpClient::shared().perform(request, options);
  ASSERT_TRUE(response.succeeded()) << response.error->message.toStdString();
  EXPECT_EQ(response.body.size(), kLimit);
  // Looked up in lower case though the server set it with capitals, so header names are matched
  // regardless of case.
  EXPECT_EQ(response.header("x-echo-order"), "ab");
}

TEST_F(AnswerLimitTest, AGzipAnswerWithinTheLimitIsDecoded) {
  HttpRequest request;
  request.url = server->url("/small");
  request.headers = {{"Accept-Encoding", "gzip"}};
  const HttpResponse response = HttpClient::shared().perform(request);
  // The request asks for gzip, yet the body arrives decoded to the full kLimit bytes of 'x' under
  // the default options.
  ASSERT_TRUE(response.succeeded());
  EXPECT_EQ(response.header("Content-Encoding"), "gzip")
      << "the server did not compress; the case tests nothing";
  EXPECT_EQ(response.body.toStdString(), bytes(kLimit, 'x'));
}

TEST(HttpClientSchemes, OnlyHttpAndHttpsAreFetched) {
  for (const Driver& driver : drivers()) {
    for (const char* url :
         {"file:///dev/zero", "file:///etc/hostname", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"}) {
      HttpRequest request;
      request.url = QString::fromLatin1(url);
      const HttpResponse response = driver.exchange(request, {});
      ASSERT_TRUE(response.error.has_value()) << driver.name << " " << url;
      EXPECT_EQ(response.error->kind, Error::Kind::UnsupportedScheme) << driver.name << " " << url;
      EXPECT_TRUE(response.body.isEmpty()) << driver.name << " " << url;
    }
  }
}

TEST_F(AnswerLimitTest, FailuresAreTyped) {
  HttpOptions quick;
  // One second bounds the whole exchange, so /slow, which never answers while the server runs,
  // gives TimedOut quickly.
  quick.totalTimeout = std::chrono::seconds(1);
  struct Case {
    QString url;
    Error::Kind expected;
  };
  const tunora::test::RefusingLoopbackPort refusing;
  for (const Driver& driver : drivers()) {
    for (const Case& c : {Case{refusing.url() + "/x", Error::Kind::CannotConnect},
                          Case{server->url("/slow"), Error::Kind::TimedOut},
                          Case{"http://[::1/x", Error::Kind::InvalidRequest}}) {
      HttpRequest request;
      request.url = c.url;
      const HttpResponse response = driver.exchange(request, quick);
      ASSERT_TRUE(response.error.has_value()) << driver.name << " " << c.url.toStdString();
      EXPECT_EQ(response.error->kind, c.expected)
          << driver.name << " " << c.url.toStdString() << ": " << response.error->message.toStdString();
    }
  }
}

// Nothing a callback throws may cross curl's C frames.
TEST_F(AnswerLimitTest, ACallbackThatThrowsEndsOnlyItsTransfer) {
  // The progress callback throws a standard exception and the cancel check throws a plain int.
  // Both must be caught inside the client and reported as a Transport error whose message starts
  // with "callback failed".
  const auto throwing = [] { throw std::runtime_error("listener broke"); };
  HttpOptions progress;
  progress.downloadProgress = [&](qint64, qint64) { throwing(); };
  HttpOptions cancel;
  cancel.isCancelled = [&]() -> bool { throw 42; };
  for (const HttpOptions& options : {progress, cancel}) {
    const HttpResponse response = HttpClient::shared().get(server->url("/small"), options);
    ASSERT_TRUE(response.error.has_value());
    EXPECT_EQ(response.error->kind, Error::Kind::Transport);
    EXPECT_TRUE(response.error->message.startsWith("callback failed"))
        << response.error->message.toStdString();
  }
  EXPECT_TRUE(HttpClient::shared().get(server->url("/small")).succeeded())
      << "the pooled handle stays usable";
}

// cpp-httplib cuts any body to the range asked for; a real host answers an
// error or a changed file whole.
void answerWhole(const httplib::Request& request) { const_cast<httplib::Request&>(request).ranges.clear(); }

// A file host with one file, its ETag and range support, as downloads meet it.
class FileHost {
 public:
  static inline const std::string kContent = [] {
    std::string content;
    // 200000 bytes cycling through the alphabet, so the content at any offset can be checked
    // against this string.
    for (int i = 0; i < 200000; ++i) content += static_cast<char>('a' + i % 26);
    return content;
  }();
  static inline const std::string kEtag = "\"v1\"";

  FileHost() {
    server_.routes().Get("/song.m4a", [this](const httplib::Request& request, httplib::Response& response) {
      ++requests_;
      response.set_header("ETag", kEtag);
      // A changed file (validator no longer matching) comes back whole.
      if (request.has_header("If-Range") && request.get_header_value("If-Range") != kEtag) {
        answerWhole(request);
        response.status = 200;
      }
      response.set_content(kContent, "application/octet-stream");
    });
    server_.routes().Get("/missing.m4a", [](const httplib::Request& request, httplib::Response& response) {
      answerWhole(request);
      response.status = 404;
      response.set_content("no such file", "text/plain");
    });
    server_.start();
  }
  QString url(const char* path) const { return server_.baseUrl() + path; }
  int requests() const { return requests_; }

 private:
  std::atomic<int> requests_{0};
  LoopbackHttpServer server_;
};

class RangedDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    path_ = folder_.filePath("song.part");
  }
  void writePartial(const std::string& content) {
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content.data(), static_cast<qint64>(content.size()));
  }
  std::string fileContent() const {
    QFile file(path_);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<no file>");
  }
  // Builds a request that resumes into the partial file at the given offset, sending the validator
  // as the ETag the file is expected to have.
  HttpRequest resume(qint64 offset, QByteArray validator, const char* path = "/song.m4a") const {
    HttpRequest request;
    request.url = host_.url(path);
    request.bodyFile = path_;
    request.range = platform::ByteRange{offset, std::move(validator)};
    return request;
  }

  FileHost host_;
  QTemporaryDir folder_;
  QString path_;
};

TEST_F(RangedDownloadTest, AMatchingValidatorContinuesThePartialFile) {
  constexpr qint64 kHave = 50000;
  // The partial file may hold more than was confirmed; what lies past the
  // offset is replaced.
  writePartial(FileHost::kContent.substr(0, kHave) + "garbage");
  std::vector<std::pair<qint64, qint64>> progress;
  HttpOptions options;
  // Exactly the whole file's size. The limit applies to offset plus transfer, as the case with one
  // byte less below shows.
  options.maxBodyBytes = static_cast<qint64>(FileHost::kContent.size());
  options.downloadProgress = [&](qint64 received, qint64 total) { progress.emplace_back(received, total); };

  // Resumes at 50000 bytes, sending the host's current ETag as the validator.
  const HttpResponse response = HttpClient::shared().perform(resume(kHave, "\"v1\""), options);
  ASSERT_TRUE(response.succeeded()) << response.error->message.toStdString();
  EXPECT_EQ(response.statusCode, 206);
  // resumedFrom reports where writing started. The body stays empty because the bytes went to the
  // file.
  EXPECT_EQ(response.resumedFrom, kHave);
  EXPECT_TRUE(response.body.isEmpty());
  EXPECT_EQ(response.header("ETag"), QByteArray::fromStdString(FileHost::kEtag));
  EXPECT_EQ(fileContent(), FileHost::kContent);
  ASSERT_FALSE(progress.empty());
  const qint64 whole = static_cast<qint64>(FileHost::kContent.size());
  EXPECT_EQ(progress.back(), std::make_pair(whole, whole)) << "counts the file, not the transfer";
  // Progress starts from the 50000 bytes already kept, not from zero, and never goes backward.
  EXPECT_GE(progress.front().first, kHave);
  for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i].first, progress[i - 1].first);
}

TEST_F(RangedDownloadTest, AChangedFileIsWrittenAgainFromTheStart) {
  writePartial("stale bytes of an older file");
  // The validator no longer matches, so the host answers 200 with the whole file and the client
  // rewrites it from offset 0 instead of appending at 28.
  const HttpResponse response = HttpClient::shared().perform(resume(28, "\"v0\""));
  ASSERT_TRUE(response.succeeded());
  EXPECT_EQ(response.statusCode, 200);
  EXPECT_EQ(response.resumedFrom, 0);
  EXPECT_EQ(fileContent(), FileHost::kContent);
}

TEST_F(RangedDownloadTest, AnErrorAnswerLeavesTheFileAlone) {
  writePartial("kept");
  const HttpResponse response = HttpClient::shared().perform(resume(4, "\"v1\"", "/missing.m4a"));
  ASSERT_TRUE(response.answered());
  EXPECT_EQ(response.statusCode, 404);
  EXPECT_EQ(response.body, "no such file");
  // An error answer's body is returned in the response and not written into the partial file.
  EXPECT_EQ(fileContent(), "kept");
}

TEST_F(RangedDownloadTest, AFileIsBoundedByItsExpectedLength) {
  writePartial(FileHost::kContent.substr(0, 1000));
  HttpOptions options;
  options.maxBodyBytes = static_cast<qint64>(FileHost::kContent.size()) - 1;
  const HttpResponse response = HttpClient::shared().perform(resume(1000, "\"v1\""), options);
  ASSERT_TRUE(response.error.has_value());
  EXPECT_EQ(response.error->kind, Error::Kind::TooLarge);
  // Whatever was written before the limit was hit must not exceed it.
  EXPECT_LE(static_cast<qint64>(fileContent().size()), options.maxBodyBytes);
}

TEST_F(RangedDownloadTest, ACancelledDownloadKeepsWhatItWrote) {
  std::atomic<qint64> seen{0};
  HttpOptions options;
  options.maxBodyBytes = static_cast<qint64>(FileHost::kContent.size());
  options.downloadProgress = [&](qint64 received, qint64) { seen = received; };
  // Cancels as soon as a progress report shows bytes received, so the transfer stops after some
  // bytes have landed.
  options.isCancelled = [&] { return seen > 0; };
  HttpRequest request;
  request.url = host_.url("/song.m4a");
  request.bodyFile = path_;
  const HttpResponse response = HttpClient::shared().perform(request, options);
  ASSERT_TRUE(response.error.has_value());
  EXPECT_EQ(response.error->kind, Error::Kind::Cancelled);
  const std::string written = fileContent();
  EXPECT_GT(written.size(), 0u);
  // What was written is a prefix of the file: a cancel keeps the bytes already written and neither
  // truncates nor alters them.
  EXPECT_EQ(written, FileHost::kContent.substr(0, written.size()));
}

// What a server saw of one request.
struct Seen {
  std::string method;
  std::string range;
  std::string contentType;
  std::string body;
  int remotePort = 0;
};

// Records every request to "/echo" and answers "ok".
class RecordingServer {
 public:
  RecordingServer() {
    const auto record = [this](const httplib::Request& request, httplib::Response& response) {
      // Handlers run on server threads, so every record, and every read of the last one, takes the
      // mutex.
      std::lock_guard lock(mutex_);
      seen_.push_back({request.method, request.get_header_value("Range"),
                       request.get_header_value("Content-Type"), request.body, request.remote_port});
      response.set_content("ok", "text/plain");
    };
    server_.routes().Get("/echo", record);
    server_.routes().Post("/echo", record);
    server_.routes().Delete("/echo", record);
    server_.start();
  }
  QString url() const { return server_.baseUrl() + "/echo"; }
  Seen last() const {
    std::lock_guard lock(mutex_);
    // Assumes at least one request has been recorded.
    return seen_.back();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Seen> seen_;
  LoopbackHttpServer server_;
};

struct LeftoverCase {
  const char* name;
  std::function<void(HttpRequest&)> shape;
  bool answered = true;  // false: refused before it went out
};

class HandleReuseTest : public ::testing::TestWithParam<LeftoverCase> {
 protected:
  RecordingServer server_;
  QTemporaryDir folder_;
};

// Handles are reused without a reset: nothing of one exchange may leak into
// the next on the same handle.
TEST_P(HandleReuseTest, APlainGetAfterwardsCarriesNothingOfIt) {
  for (const Driver& driver : drivers()) {
    HttpRequest shaped;
    shaped.url = server_.url();
    // The first request gets one setting that could linger. The UnreadableForm request fails
    // before it is sent, and even that must not taint the handle.
    GetParam().shape(shaped);
    ASSERT_EQ(driver.exchange(shaped, {}).answered(), GetParam().answered) << driver.name;

    HttpRequest plain;
    plain.url = server_.url();
    const HttpResponse response = driver.exchange(plain, {});
    ASSERT_TRUE(response.succeeded()) << driver.name;
    EXPECT_EQ(response.body, "ok") << driver.name;
    const Seen seen = server_.last();
    EXPECT_EQ(seen.method, "GET") << driver.name;
    // No Range, Content-Type or body may survive from the shaped exchange, and the method must be
    // back to GET.
    EXPECT_EQ(seen.range, "") << driver.name;
    EXPECT_EQ(seen.contentType, "") << driver.name;
    EXPECT_EQ(seen.body, "") << driver.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Exchanges, HandleReuseTest,
    ::testing::Values(LeftoverCase{"Ranged",
                                   [](HttpRequest& request) {
                                     request.range = platform::ByteRange{2, "\"v\""};
                                   }},
                      LeftoverCase{"Form",
                                   [](HttpRequest& request) {
                                     request.method = "POST";
                                     request.form = {platform::FormField{"name", "value", {}, {}}};
                                   }},
                      LeftoverCase{"Delete",
                                   [](HttpRequest& request) {
                                     request.method = "DELETE";
                                     request.body = "id=1";
                                   }},
                      LeftoverCase{"UnreadableForm",
                                   [](HttpRequest& request) {
                                     request.method = "POST";
                                     // A form file part naming a path that does not exist, so the
                                     // request is refused before it goes out.
                                     request.form = {platform::FormField{"f", {}, "f.bin", "/no/such/file"}};
                                   },
                                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// A server whose "/gather" answers only once `count` requests wait there
// together (or, failing that, "alone" after a while).
class GatheringServer {
 public:
  explicit GatheringServer(int count) : count_(count) {
    // Asks the server to serve count + 2 kept-alive clients, more than the number of requests that
    // gather at once.
    server_.serveKeptAliveClients(static_cast<std::size_t>(count) + 2);
    server_.routes().Get("/gather", [this](const httplib::Request&, httplib::Response& response) {
      std::unique_lock lock(mutex_);
      ++waiting_;
      arrived_.notify_all();
      // Each arrival wakes the waiting handlers. A handler answers "together" once count requests
      // have arrived in all; the counter never goes down, so with count 1 every request answers at
      // once. Without that within ten seconds, it answers "alone".
      const bool together =
          arrived_.wait_for(lock, std::chrono::seconds(10), [this] { return waiting_ >= count_; });
      response.set_content(together ? "together" : "alone", "text/plain");
    });
    server_.routes().Get("/port", [](const httplib::Request& request, httplib::Response& response) {
      // Echoes the client's port, so two answers with the same port came over the same kept
      // connection.
      response.set_content(std::to_string(request.remote_port), "text/plain");
    });
    server_.start();
  }
  QString url(const char* path) const { return server_.baseUrl() + path; }

 private:
  const int count_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  int waiting_ = 0;
  LoopbackHttpServer server_;
};

TEST(HttpTransferLoopTest, TransfersRunTogetherAndCompleteOnTheLoopsThread) {
  constexpr int kTogether = 12;
  GatheringServer server(kTogether);
  // Built with kTogether, so all twelve transfers must run at once for any of them to answer
  // "together" within its ten seconds.
  HttpTransferLoop loop(kTogether);
  std::mutex mutex;
  std::condition_variable done;
  std::vector<std::pair<QByteArray, bool>> answers;
  HttpRequest request;
  request.url = server.url("/gather");
  for (int i = 0; i < kTogether; ++i) {
    loop.send(request, {}, [&](HttpResponse response) {
      std::lock_guard lock(mutex);
      answers.emplace_back(response.body, loop.isLoopThread());
      done.notify_all();
    });
  }
  std::unique_lock lock(mutex);
  // Waits up to sixty seconds for all twelve completions, each of which appends under the mutex
  // that guards answers.
  ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(60), [&] { return answers.size() == kTogether; }));
  for (const auto& [body, onLoopThread] : answers) {
    EXPECT_EQ(body, "together");
    EXPECT_TRUE(onLoopThread);
  }
}

TEST(HttpTransferLoopTest, ACompletionMaySendTheNextTransferOnAKeptConnection) {
  GatheringServer server(1);
  HttpTransferLoop loop(4);
  std::promise<std::pair<QByteArray, QByteArray>> ports;
  HttpRequest request;
  request.url = server.url("/port");
  // Sends from inside a posted task, and again from inside the first completion, to check that the
  // loop accepts sends made on its own thread.
  loop.post([&] {
    loop.send(request, {}, [&](HttpResponse first) {
      loop.send(request, {}, [&, first = first.body](HttpResponse second) {
        ports.set_value({first, second.body});
      });
    });
  });
  const auto [first, second] = ports.get_future().get();
  EXPECT_FALSE(first.isEmpty());
  // The same client port both times shows the second transfer reused the connection the first left
  // open.
  EXPECT_EQ(second, first);
}

TEST(HttpTransferLoopTest, ClosingIdleConnectionsMakesTheNextTransferConnectAgain) {
  GatheringServer server(1);
  HttpTransferLoop loop(4);
  HttpRequest request;
  request.url = server.url("/port");
  const auto portOfOne = [&] {
    std::promise<QByteArray> port;
    loop.send(request, {}, [&port](HttpResponse response) { port.set_value(response.body); });
    return port.get_future().get();
  };
  const QByteArray first = portOfOne();
  EXPECT_EQ(portOfOne(), first) << "kept for reuse";
  // This closes the kept connection, so the third transfer arrives from a new port.
  loop.closeIdleConnections();
  EXPECT_NE(portOfOne(), first);
}

TEST(HttpTransferLoopTest, AfterStopWorkRunsOnTheCallersThread) {
  GatheringServer server(1);
  HttpTransferLoop loop(4);
  // A stopped loop runs posted work inline, and send() performs the transfer on the caller's
  // thread, calling the completion before it returns.
  loop.stop();
  const auto caller = std::this_thread::get_id();
  std::thread::id ranOn;
  loop.post([&] { ranOn = std::this_thread::get_id(); });
  EXPECT_EQ(ranOn, caller);

  HttpRequest request;
  request.url = server.url("/port");
  std::optional<HttpResponse> answer;
  loop.send(request, {}, [&](HttpResponse response) {
    ranOn = std::this_thread::get_id();
    answer = std::move(response);
  });
  ASSERT_TRUE(answer.has_value()) << "answered before send() returned";
  EXPECT_TRUE(answer->succeeded());
  EXPECT_EQ(ranOn, caller);
}

// A server whose "/held" answers only once the test lets it, and tells how
// many requests have arrived there.
class HoldingServer {
 public:
  HoldingServer() {
    server_.serveKeptAliveClients(4);
    server_.routes().Get("/held", [this](const httplib::Request&, httplib::Response& response) {
      {
        std::lock_guard lock(mutex_);
        // Each arrival is counted under the mutex and announced before the handler blocks on the
        // gate, so a test can wait until the request is inside the server before acting.
        ++arrived_;
      }
      arrivedChanged_.notify_all();
      gate_.pass();
      response.set_content("held", "text/plain");
    });
    // As "/held", answering with the client's port.
    server_.routes().Get("/held-port", [this](const httplib::Request& request, httplib::Response& response) {
      {
        std::lock_guard lock(mutex_);
        ++arrived_;
      }
      arrivedChanged_.notify_all();
      gate_.pass();
      response.set_content(std::to_string(request.remote_port), "text/plain");
    });
    server_.routes().Get("/free", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("free", "text/plain");
    });
    server_.start();
  }
  QString url(const char* path) const { return server_.baseUrl() + path; }
  Gate& gate() { return gate_; }
  bool waitForArrivals(int count) {
    std::unique_lock lock(mutex_);
    // Gives false if count arrivals have not come within thirty seconds.
    return arrivedChanged_.wait_for(lock, std::chrono::seconds(30), [&] { return arrived_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrivedChanged_;
  int arrived_ = 0;
  Gate gate_;
  LoopbackHttpServer server_;
};

// A transfer whose answer never comes ends by its idle time, or soon after it
// is cancelled, also without an idle bound. The total time-out is a safety
// net far beyond either, and beyond the connect time-out's timer too.
TEST(HttpClientStallTest, AStalledTransferEndsByItsIdleTimeOrWhenCancelled) {
  using std::chrono::seconds;
  struct Case {
    const char* name;
    seconds idleTimeout;
    bool cancel;
    Error::Kind expected;
  };
  const Case cases[] = {{"idle time", seconds(1), false, Error::Kind::TimedOut},
                        {"cancelled", seconds(60), true, Error::Kind::Cancelled},
                        {"cancelled, no idle bound", seconds(0), true, Error::Kind::Cancelled}};
  constexpr seconds kSafetyNet(30);
  constexpr seconds kSoon(5);
  for (const Driver& driver : drivers()) {
    for (const Case& c : cases) {
      // A fresh server for each case and driver, so held requests from one case cannot block the
      // next.
      HoldingServer server;
      server.gate().hold();
      // Cancelled once the transfer has been asked after the request arrived,
      // so that the stall outlasts whatever curl had set off before it.
      std::mutex mutex;
      std::condition_variable asked;
      bool arrived = false;
      bool askedSince = false;
      bool cancelled = false;
      HttpOptions options;
      options.idleTimeout = c.idleTimeout;
      options.totalTimeout = kSafetyNet;
      if (c.cancel) {
        options.isCancelled = [&] {
          std::lock_guard lock(mutex);
          // Records whether this check ran after the test marked the request as arrived. The test
          // waits for that before it cancels.
          askedSince = arrived;
          asked.notify_all();
          return cancelled;
        };
      }
      HttpRequest request;
      request.url = server.url("/held");
      const auto started = std::chrono::steady_clock::now();
      auto answer = std::async(std::launch::async, [&] { return driver.exchange(request, options); });
      // The request is now at the server and held, so any end the client sees comes from its own
      // bounds.
      ASSERT_TRUE(server.waitForArrivals(1)) << driver.name << ", " << c.name;
      if (c.cancel) {
        std::unique_lock lock(mutex);
        arrived = true;
        ASSERT_TRUE(asked.wait_for(lock, seconds(10), [&] { return askedSince; }))
            << driver.name << ", " << c.name;
        cancelled = true;
      }
      const HttpResponse response = answer.get();
      const auto took = std::chrono::steady_clock::now() - started;
      // The gate is released only after the answer is in, so the answer cannot have come from the
      // server: the client ended the transfer itself.
      server.gate().release();
      ASSERT_TRUE(response.error.has_value()) << driver.name << ", " << c.name;
      EXPECT_EQ(response.error->kind, c.expected)
          << driver.name << ", " << c.name << ": " << response.error->message.toStdString();
      // Five seconds is far under the thirty-second total time-out, so passing shows that the idle
      // time or the cancel ended the transfer.
      EXPECT_LT(took, kSoon) << driver.name << ", " << c.name;
    }
  }
}

// A connection kept for reuse holds a thread of a loopback server, which
// waits it out before it can stop; closing the idle connections frees them,
// and one that was busy in a transfer then goes when the transfer ends.
TEST(HttpClientConnectionsTest, ATransferUnderWayWhenIdleConnectionsCloseGivesUpItsConnectionAtItsEnd) {
  struct Case {
    const char* name;
    bool closeDuringTheTransfer;
    bool expectSamePort;
  };
  // Without a close, the connection stays for reuse and the next request shows the same port. A
  // close made while the connection is busy makes it go when its transfer ends.
  const Case cases[] = {{"kept for reuse", false, true}, {"closed at its end", true, false}};
  for (const Case& c : cases) {
    HoldingServer server;
    HttpRequest request;
    request.url = server.url("/held-port");
    server.gate().hold();
    // perform blocks on the held route, so it runs on a thread of its own while the test acts.
    auto held = std::async(std::launch::async, [&request] { return HttpClient::shared().perform(request); });
    ASSERT_TRUE(server.waitForArrivals(1)) << c.name;
    // Closed while the held transfer is using its connection, so only that transfer's end can
    // release it.
    if (c.closeDuringTheTransfer) HttpClient::shared().closeIdleConnections();
    server.gate().release();
    const HttpResponse first = held.get();
    ASSERT_TRUE(first.succeeded()) << c.name;
    const HttpResponse next = HttpClient::shared().perform(request);
    ASSERT_TRUE(next.succeeded()) << c.name;
    // Comparing the client ports echoed by /held-port shows whether the second request reused the
    // first connection.
    EXPECT_EQ(next.body == first.body, c.expectSamePort) << c.name;
  }
}

// What one sendOrPerform gave back, and on which thread.
struct Completed {
  QByteArray body;
  bool answered = false;
  std::thread::id thread;
  bool onLoopThread = false;
};

// Sends through sendOrPerform and blocks until the completion runs, recording the body, whether an
// answer came, and the thread the completion ran on.
Completed sendOrPerformAndWait(HttpTransferLoop& loop, const QString& url) {
  HttpRequest request;
  request.url = url;
  std::promise<Completed> completed;
  loop.sendOrPerform(request, {}, [&completed, &loop](HttpResponse response) {
    completed.set_value(
        {response.body, response.answered(), std::this_thread::get_id(), loop.isLoopThread()});
  });
  return completed.get_future().get();
}

TEST(HttpTransferLoopTest, ALoneTransferRunsOnTheCallersThreadAndOthersMeanwhileOnTheLoops) {
  HoldingServer server;
  tunora::test::RefusingLoopbackPort refusing;
  HttpTransferLoop loop(4);
  const auto caller = std::this_thread::get_id();

  // Nothing under way, also after a transfer that failed.
  for (const QString& url : {server.url("/free"), refusing.url(), server.url("/free")}) {
    const Completed alone = sendOrPerformAndWait(loop, url);
    EXPECT_EQ(alone.thread, caller) << url.toStdString();
    // Only the refused URL gets no answer.
    EXPECT_EQ(alone.answered, url != refusing.url()) << url.toStdString();
  }

  // One held on another thread's own transfer: the next goes to the loop.
  server.gate().hold();
  std::optional<Completed> held;
  std::thread::id heldCaller;
  std::thread holding([&] {
    heldCaller = std::this_thread::get_id();
    held = sendOrPerformAndWait(loop, server.url("/held"));
  });
  ASSERT_TRUE(server.waitForArrivals(1));
  // With one transfer under way on a caller's thread, this one goes to the loop's thread instead.
  const Completed meanwhile = sendOrPerformAndWait(loop, server.url("/free"));
  EXPECT_EQ(meanwhile.body, "free");
  EXPECT_TRUE(meanwhile.onLoopThread);
  server.gate().release();
  holding.join();
  ASSERT_TRUE(held.has_value());
  EXPECT_EQ(held->body, "held");
  // The held transfer still completed on the thread that started it.
  EXPECT_EQ(held->thread, heldCaller);

  EXPECT_EQ(sendOrPerformAndWait(loop, server.url("/free")).thread, caller) << "none under way again";
}

}  // namespace
