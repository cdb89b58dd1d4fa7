#include "LoopbackApiServer.h"
#include "UiTestHelpers.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStandardPaths>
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

// Starts `program` headless as a user would start it, against a loopback API,
// and checks that it opens its window, registers the device, and ends cleanly
// when asked. After its first request it must still end cleanly: a worker
// thread left running curl at exit used to corrupt the heap now and then.
void expectStartsRegistersTheDeviceAndQuitsCleanly(const QString& program) {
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

TEST(Program, StartsIntoItsWindowRegistersTheDeviceAndQuitsCleanlyWhenAsked) {
  expectStartsRegistersTheDeviceAndQuitsCleanly(QCoreApplication::applicationDirPath() + "/tunora");
}

// Runs `cmake --install` of this build into a fresh prefix.
struct Installation {
  QTemporaryDir prefix;

  bool install() {
    QProcess cmake;
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(TUNORA_CMAKE_COMMAND, {"--install", TUNORA_BUILD_DIR, "--prefix", prefix.path()});
    const bool done = cmake.waitForFinished(120000);
    output = cmake.readAll();
    return prefix.isValid() && done && cmake.exitStatus() == QProcess::NormalExit && cmake.exitCode() == 0;
  }
  QString path(const QString& relative) const { return prefix.filePath(relative); }

  QByteArray output;
};

// Installed as a packager would, the program is found from its desktop entry
// and starts from there as it does from the build.
TEST(Installation, PutsProgramsDesktopEntryAndIconsWhereTheDesktopFindsThemAndTheEntryStartsTheProgram) {
  Installation installation;
  ASSERT_TRUE(installation.install()) << installation.output.toStdString();

  for (const char* program : {"tunora", "tunora-server", "tunora-sing", "tunora-seed"}) {
    const QFile installed(installation.path(QStringLiteral("bin/") + program));
    EXPECT_TRUE(installed.exists() && (installed.permissions() & QFileDevice::ExeOwner)) << program;
  }
  for (const int side : {16, 24, 32, 48, 64, 128, 256}) {
    const QImage icon(
        installation.path(QStringLiteral("share/icons/hicolor/%1x%1/apps/tunora.png").arg(side)));
    EXPECT_EQ(icon.size(), QSize(side, side)) << "icon of " << side;
  }

  const QString entryPath = installation.path("share/applications/tunora.desktop");
  QSettings entry(entryPath, QSettings::IniFormat);
  entry.beginGroup("Desktop Entry");
  EXPECT_EQ(entry.value("Type").toString(), "Application");
  EXPECT_EQ(entry.value("Icon").toString(), "tunora");
  const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
  ASSERT_FALSE(validator.isEmpty()) << "desktop-file-validate (desktop-file-utils) is not installed";
  QProcess validation;
  validation.setProcessChannelMode(QProcess::MergedChannels);
  validation.start(validator, {entryPath});
  ASSERT_TRUE(validation.waitForFinished(30000));
  EXPECT_EQ(validation.exitCode(), 0) << validation.readAll().toStdString();

  const QString command = entry.value("Exec").toString();
  ASSERT_FALSE(command.isEmpty());
  expectStartsRegistersTheDeviceAndQuitsCleanly(installation.path("bin/" + command));
}

}  // namespace
