/*
 * Serves HTTPS from cpp-httplib with a self-signed certificate made by the openssl command for
 * this run, and points the API at it. The request must fail with the no-answer error while the
 * server's handler count stays zero, so the certificate is refused before any request is read. The
 * test skips when openssl is not installed.
 */
#include "RunRequest.h"
#include "network/QVAPISettings.h"
#include "network/QVBaseAPI.h"
#include "platform/ChildProcess.h"
#include "platform/CredentialStore.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

namespace {

class PingAPI : public QVBaseAPI {
 public:
  QString apiPath() const override { return QStringLiteral("ping"); }
};

// A self-signed certificate that no system store trusts.
bool makeSelfSignedCertificate(const QString& folder) {
  // -nodes leaves the key without a passphrase so the server can load it, and the CN matches the
  // host used in the URL below.
  platform::ChildProcess openssl(
      "openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                  "-keyout", folder + "/key.pem", "-out", folder + "/cert.pem"});
  return openssl.waitForFinished(std::chrono::seconds(30)) && openssl.exitCode() == 0;
}

TEST(TlsTest, AnUntrustedCertificateIsRefused) {
  if (QStandardPaths::findExecutable("openssl").isEmpty()) GTEST_SKIP() << "openssl is not installed";
  platform::CredentialStore::setShared(std::make_shared<platform::InMemoryCredentialStore>());
  QTemporaryDir folder;
  ASSERT_TRUE(makeSelfSignedCertificate(folder.path()));

  httplib::SSLServer server((folder.path() + "/cert.pem").toLocal8Bit().constData(),
                            (folder.path() + "/key.pem").toLocal8Bit().constData());
  std::atomic<int> answered{0};
  server.Get(".*", [&](const httplib::Request&, httplib::Response& response) {
    ++answered;
    response.set_content(R"({"code":0,"result":"ok"})", "application/json");
  });
  // Binds to any free port, serves on another thread, and spins until the server is running so the
  // request cannot reach it before it listens.
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  auto settings = QVAPISettings::current();
  settings.baseUrl = QStringLiteral("https://127.0.0.1:%1/api/").arg(port);
  QVAPISettings::replaceCurrent(settings);
  const auto outcome = tunora::test::runRequest(std::make_shared<PingAPI>());
  // Settings are reset before the checks, so a failed check cannot leave later tests aimed at this
  // server.
  QVAPISettings::replaceCurrent(std::nullopt);
  server.stop();
  serving.join();

  EXPECT_EQ(outcome.events, std::vector<std::string>{"error"});
  EXPECT_EQ(outcome.error, QVAPIError::noAnswer());
  EXPECT_EQ(answered, 0);
}

}  // namespace
