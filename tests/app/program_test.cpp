#include "LoopbackApiServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// The tunora program itself, started as a user would start it, headless.
TEST(Program, StartsIntoItsWindowRegistersTheDeviceAndRunsUntilStopped) {
  const QString program = QCoreApplication::applicationDirPath() + "/tunora";
  ASSERT_TRUE(QFile::exists(program)) << program.toStdString();

  tunora::test::LoopbackApiServer server;
  server.reply("POST", "device", tunora::test::ApiReply::envelope(nlohmann::json::object()));
  const auto& credentials = server.credentials();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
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
  tunora.terminate();
  EXPECT_TRUE(tunora.waitForFinished(5000));
}

}  // namespace
