#include "LoopbackApiServer.h"
#include "UiTestHelpers.h"
#include "platform/ChildProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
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

  platform::ChildProcess tunora(program, {}, {environment, platform::ChildProcess::Output::Forwarded});
  ASSERT_TRUE(tunora.started()) << tunora.startError().toStdString();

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

  EXPECT_FALSE(tunora.waitForFinished(std::chrono::seconds(1))) << "the program ended by itself";
  tunora.terminate();  // asks it to quit, as closing its window does
  ASSERT_TRUE(tunora.waitForFinished(std::chrono::seconds(10)));
  EXPECT_TRUE(tunora.exitedNormally());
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
    platform::ChildProcess cmake(TUNORA_CMAKE_COMMAND,
                                 {"--install", TUNORA_BUILD_DIR, "--prefix", prefix.path()},
                                 {.output = platform::ChildProcess::Output::Merged});
    const bool done = cmake.waitForFinished(std::chrono::minutes(2));
    output = cmake.standardOutput();
    return prefix.isValid() && done && cmake.exitCode() == 0;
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
  // The programs load the audio module from beside themselves when they first mix, and the
  // player's module when they first play.
  for (const char* fromProgram :
       {TUNORA_AUDIO_MODULE_FROM_PROGRAM, TUNORA_MEDIA_PLAYER_MODULE_FROM_PROGRAM}) {
    const QString module = QDir::cleanPath(installation.path(QStringLiteral("bin/") + fromProgram));
    EXPECT_TRUE(QFile::exists(module)) << module.toStdString();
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
  platform::ChildProcess validation(validator, {entryPath},
                                    {.output = platform::ChildProcess::Output::Merged});
  ASSERT_TRUE(validation.waitForFinished(std::chrono::seconds(30)));
  EXPECT_EQ(validation.exitCode(), 0) << validation.standardOutput().toStdString();

  const QString command = entry.value("Exec").toString();
  ASSERT_FALSE(command.isEmpty());
  expectStartsRegistersTheDeviceAndQuitsCleanly(installation.path("bin/" + command));
}

}  // namespace
