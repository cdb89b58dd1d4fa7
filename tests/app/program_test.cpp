#include "LoopbackApiServer.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

  ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(20)));
  const auto request = server.received().front();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "device");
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
