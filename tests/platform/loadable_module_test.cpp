#include "platform/LoadableModule.h"
#include "platform/MediaPlayerBackend.h"
#include "platform/MediaPlayerModule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <variant>

namespace {

using platform::LoadableModule;
using platform::MediaPlayerBackend;

using PlayerModule = LoadableModule<MediaPlayerBackend>;

std::string playerModuleOfTheBuild() {
  return platform::modulePathBesideProgram(TUNORA_MEDIA_PLAYER_MODULE_FROM_PROGRAM);
}

// The module built with the programs lies where the shared loader looks for
// it, and gives its interface through a loader of its own as well.
TEST(LoadableModule, TheModuleBesideTheProgramGivesItsInterface) {
  const std::string path = platform::mediaPlayerModule().path();
  ASSERT_TRUE(QDir::isAbsolutePath(QString::fromStdString(path))) << path;
  ASSERT_TRUE(QFile::exists(QString::fromStdString(path))) << path;

  PlayerModule module("the player module", path, platform::kMediaPlayerModuleEntryName,
                      platform::kMediaPlayerBackendVersion);
  const auto backend = module.interface();
  ASSERT_TRUE(std::holds_alternative<const MediaPlayerBackend*>(backend)) << std::get<std::string>(backend);
  EXPECT_NE(std::get<const MediaPlayerBackend*>(backend), nullptr);
  EXPECT_EQ(module.interface(), backend) << "loaded once, the same interface after";
}

struct UnusableModule {
  const char* name;
  // Where the module is looked for, given a scratch folder; may put a file there.
  std::string (*place)(const QTemporaryDir& folder);
  const char* entryName;
  int version;
  const char* says;  // part of the error besides the path
};

void PrintTo(const UnusableModule& module, std::ostream* out) { *out << module.name; }

class UnusableLoadableModule : public ::testing::TestWithParam<UnusableModule> {};

// A module that cannot be used gives an error naming what it is for, the file
// and why, on every call, instead of an interface or a crash.
TEST_P(UnusableLoadableModule, GivesAnErrorNamingTheFile) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const UnusableModule& unusable = GetParam();
  const std::string path = unusable.place(folder);
  PlayerModule module("the player module", path, unusable.entryName, unusable.version);
  for (int call = 0; call < 2; ++call) {
    const auto backend = module.interface();
    ASSERT_TRUE(std::holds_alternative<std::string>(backend)) << "call " << call;
    const std::string& message = std::get<std::string>(backend);
    EXPECT_NE(message.find("the player module"), std::string::npos) << message;
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find(unusable.says), std::string::npos) << message;
  }
}

constexpr int kVersion = platform::kMediaPlayerBackendVersion;
constexpr const char* kEntry = platform::kMediaPlayerModuleEntryName;

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableLoadableModule,
    ::testing::Values(
        UnusableModule{
            "Missing",
            [](const QTemporaryDir& folder) { return folder.filePath("libmodule.so").toStdString(); }, kEntry,
            kVersion, "cannot load"},
        UnusableModule{"NotALibrary",
                       [](const QTemporaryDir& folder) {
                         const QString path = folder.filePath("libmodule.so");
                         QFile file(path);
                         if (!file.open(QIODevice::WriteOnly) || file.write("not a library\n") < 0)
                           return std::string();
                         return path.toStdString();
                       },
                       kEntry, kVersion, "cannot load"},
        // Only an absolute path says which file gets loaded; a bare name would
        // be searched for along the library path.
        UnusableModule{"RelativePath", [](const QTemporaryDir&) { return std::string("libmodule.so"); },
                       kEntry, kVersion, "no absolute path"},
        UnusableModule{"WithoutTheEntry", [](const QTemporaryDir&) { return playerModuleOfTheBuild(); },
                       "tunora_no_such_entry", kVersion, "lacks tunora_no_such_entry"},
        // A module left from another build of the program.
        UnusableModule{"OfAnotherVersion", [](const QTemporaryDir&) { return playerModuleOfTheBuild(); },
                       kEntry, kVersion + 1, "belongs to another build of the program"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
