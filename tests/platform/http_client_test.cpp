#include "LoopbackHttpServer.h"
#include "RefusingLoopbackPort.h"
#include "platform/HttpClient.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

namespace {

using platform::HttpClient;
using platform::HttpError;
using platform::HttpOptions;
using platform::HttpRequest;
using platform::HttpResponse;
using tunora::test::LoopbackHttpServer;

constexpr qint64 kLimit = 1024 * 1024;

std::string bytes(std::size_t count, char fill) { return std::string(count, fill); }

// A server that misbehaves in the ways an outside host could.
class HostileServer {
 public:
  HostileServer() {
    auto& routes = server_.routes();
    routes.Get("/endless", [](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("application/octet-stream",
                                            [chunk = bytes(64 * 1024, 'x')](size_t, httplib::DataSink& sink) {
                                              return sink.write(chunk.data(), chunk.size());
                                            });
    });
    routes.Get("/declared", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(bytes(2 * kLimit, 'x'), "application/octet-stream");
    });
    // Zeros compress about a thousandfold: a small answer that decodes huge.
    routes.Get("/bomb", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(bytes(32 * kLimit, '\0'), "text/plain");
    });
    routes.Get("/small", [](const httplib::Request& request, httplib::Response& response) {
      response.set_header("X-Echo-Order",
                          request.get_header_value("X-First") + request.get_header_value("X-Second"));
      response.set_content(bytes(kLimit, 'x'), "text/plain");
    });
    routes.Get("/to-file", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("file:///etc/hostname");
    });
    routes.Get("/slow", [](const httplib::Request&, httplib::Response& response) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2500));
      response.set_content("late", "text/plain");
    });
    server_.start();
  }
  QString url(const char* path) const { return server_.baseUrl() + path; }

 private:
  LoopbackHttpServer server_;
};

struct LimitCase {
  const char* name;
  const char* path;
  bool gzip;
  HttpError::Kind expected;
};

class AnswerLimitTest : public ::testing::TestWithParam<LimitCase> {
 protected:
  static inline HostileServer* server = nullptr;
  static void SetUpTestSuite() { server = new HostileServer; }
  static void TearDownTestSuite() { delete server; }
};

TEST_P(AnswerLimitTest, AnAnswerPastItsLimitEndsTheTransfer) {
  HttpRequest request;
  request.url = server->url(GetParam().path);
  if (GetParam().gzip) request.headers = {{"Accept-Encoding", "gzip"}};
  HttpOptions options;
  options.maxBodyBytes = kLimit - 1;
  options.followRedirects = true;
  const HttpResponse response = HttpClient::shared().perform(request, options);
  ASSERT_TRUE(response.error.has_value());
  EXPECT_EQ(response.error->kind, GetParam().expected) << response.error->message.toStdString();
  EXPECT_TRUE(response.body.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, AnswerLimitTest,
    ::testing::Values(LimitCase{"EndlessBody", "/endless", false, HttpError::Kind::TooLarge},
                      LimitCase{"DeclaredLength", "/declared", false, HttpError::Kind::TooLarge},
                      LimitCase{"GzipBomb", "/bomb", true, HttpError::Kind::TooLarge},
                      LimitCase{"OneByteOver", "/small", false, HttpError::Kind::TooLarge},
                      LimitCase{"RedirectToFile", "/to-file", false, HttpError::Kind::UnsupportedScheme}),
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
  EXPECT_EQ(response.header("x-echo-order"), "ab");
}

TEST_F(AnswerLimitTest, AGzipAnswerWithinTheLimitIsDecoded) {
  HttpRequest request;
  request.url = server->url("/small");
  request.headers = {{"Accept-Encoding", "gzip"}};
  const HttpResponse response = HttpClient::shared().perform(request);
  ASSERT_TRUE(response.succeeded());
  EXPECT_EQ(response.header("Content-Encoding"), "gzip")
      << "the server did not compress; the case tests nothing";
  EXPECT_EQ(response.body.toStdString(), bytes(kLimit, 'x'));
}

TEST(HttpClientSchemes, OnlyHttpAndHttpsAreFetched) {
  for (const char* url :
       {"file:///dev/zero", "file:///etc/hostname", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"}) {
    const HttpResponse response = HttpClient::shared().get(QString::fromLatin1(url));
    ASSERT_TRUE(response.error.has_value()) << url;
    EXPECT_EQ(response.error->kind, HttpError::Kind::UnsupportedScheme) << url;
    EXPECT_TRUE(response.body.isEmpty()) << url;
  }
}

TEST_F(AnswerLimitTest, FailuresAreTyped) {
  HttpOptions quick;
  quick.totalTimeout = std::chrono::seconds(1);
  struct Case {
    QString url;
    HttpError::Kind expected;
  };
  const tunora::test::RefusingLoopbackPort refusing;
  for (const Case& c : {Case{refusing.url() + "/x", HttpError::Kind::CannotConnect},
                        Case{server->url("/slow"), HttpError::Kind::TimedOut},
                        Case{"http://[::1/x", HttpError::Kind::InvalidRequest}}) {
    const HttpResponse response = HttpClient::shared().get(c.url, quick);
    ASSERT_TRUE(response.error.has_value()) << c.url.toStdString();
    EXPECT_EQ(response.error->kind, c.expected)
        << c.url.toStdString() << ": " << response.error->message.toStdString();
  }
}

// Nothing a callback throws may cross curl's C frames.
TEST_F(AnswerLimitTest, ACallbackThatThrowsEndsOnlyItsTransfer) {
  const auto throwing = [] { throw std::runtime_error("listener broke"); };
  HttpOptions progress;
  progress.downloadProgress = [&](qint64, qint64) { throwing(); };
  HttpOptions cancel;
  cancel.isCancelled = [&]() -> bool { throw 42; };
  for (const HttpOptions& options : {progress, cancel}) {
    const HttpResponse response = HttpClient::shared().get(server->url("/small"), options);
    ASSERT_TRUE(response.error.has_value());
    EXPECT_EQ(response.error->kind, HttpError::Kind::Transport);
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
  options.maxBodyBytes = static_cast<qint64>(FileHost::kContent.size());
  options.downloadProgress = [&](qint64 received, qint64 total) { progress.emplace_back(received, total); };

  const HttpResponse response = HttpClient::shared().perform(resume(kHave, "\"v1\""), options);
  ASSERT_TRUE(response.succeeded()) << response.error->message.toStdString();
  EXPECT_EQ(response.statusCode, 206);
  EXPECT_EQ(response.resumedFrom, kHave);
  EXPECT_TRUE(response.body.isEmpty());
  EXPECT_EQ(response.header("ETag"), QByteArray::fromStdString(FileHost::kEtag));
  EXPECT_EQ(fileContent(), FileHost::kContent);
  ASSERT_FALSE(progress.empty());
  const qint64 whole = static_cast<qint64>(FileHost::kContent.size());
  EXPECT_EQ(progress.back(), std::make_pair(whole, whole)) << "counts the file, not the transfer";
  EXPECT_GE(progress.front().first, kHave);
  for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i].first, progress[i - 1].first);
}

TEST_F(RangedDownloadTest, AChangedFileIsWrittenAgainFromTheStart) {
  writePartial("stale bytes of an older file");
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
  EXPECT_EQ(fileContent(), "kept");
}

TEST_F(RangedDownloadTest, AFileIsBoundedByItsExpectedLength) {
  writePartial(FileHost::kContent.substr(0, 1000));
  HttpOptions options;
  options.maxBodyBytes = static_cast<qint64>(FileHost::kContent.size()) - 1;
  const HttpResponse response = HttpClient::shared().perform(resume(1000, "\"v1\""), options);
  ASSERT_TRUE(response.error.has_value());
  EXPECT_EQ(response.error->kind, HttpError::Kind::TooLarge);
  EXPECT_LE(static_cast<qint64>(fileContent().size()), options.maxBodyBytes);
}

TEST_F(RangedDownloadTest, ACancelledDownloadKeepsWhatItWrote) {
  std::atomic<qint64> seen{0};
  HttpOptions options;
  options.maxBodyBytes = static_cast<qint64>(FileHost::kContent.size());
  options.downloadProgress = [&](qint64 received, qint64) { seen = received; };
  options.isCancelled = [&] { return seen > 0; };
  HttpRequest request;
  request.url = host_.url("/song.m4a");
  request.bodyFile = path_;
  const HttpResponse response = HttpClient::shared().perform(request, options);
  ASSERT_TRUE(response.error.has_value());
  EXPECT_EQ(response.error->kind, HttpError::Kind::Cancelled);
  const std::string written = fileContent();
  EXPECT_GT(written.size(), 0u);
  EXPECT_EQ(written, FileHost::kContent.substr(0, written.size()));
}

}  // namespace
