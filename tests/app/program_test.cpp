#include "LoopbackApiServer.h"
#include "UiTestHelpers.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

QStringList crashReportsUnder(const QString& folder) {
  QStringList reports;
  QDirIterator found(folder, {"crash-*.txt"}, QDir::Files, QDirIterator::Subdirectories);
  while (found.hasNext()) reports << found.next();
  return reports;
}

// The tunora program itself, started as a user would start it, headless.
// After its first request it must still end cleanly: a worker thread left
// running curl at exit used to corrupt the heap now and then.
TEST(Program, StartsIntoItsWindowRegistersTheDeviceAndQuitsCleanlyWhenAsked) {
  const QString program = QCoreApplication::applicationDirPath() + "/tunora";
  ASSERT_TRUE(QFile::exists(program)) << program.toStdString();

  tunora::test::LoopbackApiServer server;
  server.reply("POST", "device", tunora::test::ApiReply::envelope(nlohmann::json::object()));
  const auto& credentials = server.credentials();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  QTemporaryDir data;
  ASSERT_TRUE(data.isValid());
  environment.insert("XDG_DATA_HOME", data.path());
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("TUNORA_API_BASE_URL", QString::fromStdString(server.baseUrl()));
  environment.insert("TUNORA_API_KEY", QString::fromStdString(credentials.key));
  environment.insert("TUNORA_API_SECRET", QString::fromStdString(credentials.secret));
  environment.insert("TUNORA_APP_VERSION", QString::fromStdString(credentials.appVersion));

  QProcess tunora;
  tunora.setProcessEnvironment(environment);
  tunora.setProcessChannelMode(QProcess::ForwardedChannels);
  tunora.start(program, {});
  ASSERT_TRUE(tunora.waitForStarted(5000));

  // The home page asks for its songs and banners as the window opens; the
  // device registration follows.
  const auto firstTo = [&](const std::string& path) {
    for (const auto& received : server.received()) {
      if (received.path == path) return std::optional(received);
    }
    return std::optional<tunora::test::ReceivedRequest>();
  };
  ASSERT_TRUE(tunora::test::waitUntil(
      [&] { return firstTo("device") && firstTo("song") && firstTo("common/config"); },
      std::chrono::seconds(20)));
  EXPECT_EQ(firstTo("song")->param("orderBy"), "recommendValue DESC") << "the home page's recommended songs";
  const auto request = *firstTo("device");
  EXPECT_EQ(request.method, "POST");
  EXPECT_TRUE(request.signatureValid);
  EXPECT_FALSE(request.param("token").has_value());
  EXPECT_EQ(request.param("version"), credentials.appVersion);

  EXPECT_FALSE(tunora.waitForFinished(1000)) << "the program ended by itself";
  tunora.terminate();  // asks it to quit, as closing its window does
  ASSERT_TRUE(tunora.waitForFinished(10000));
  EXPECT_EQ(tunora.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(tunora.exitCode(), 0);
  EXPECT_EQ(crashReportsUnder(data.path()), QStringList()) << "the crash reporter saw the program crash";
}

}  // namespace
