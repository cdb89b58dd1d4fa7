#include "lirra_support.h"
#include "synthesis/AudioModule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace {

using synthesis::AudioCodecs;
using synthesis::AudioError;
using synthesis::AudioModule;

// The module built with the programs lies where the shared loader looks for
// it, and decodes through a loader of its own as well.
TEST(AudioModule, TheModuleBesideTheProgramLoadsAndDecodes) {
  const QString path = QString::fromStdString(AudioModule::shared().path());
  ASSERT_TRUE(QDir::isAbsolutePath(path)) << path.toStdString();
  ASSERT_TRUE(QFile::exists(path)) << path.toStdString();

  AudioModule module(path.toStdString());
  const auto codecs = module.codecs();
  ASSERT_TRUE(std::holds_alternative<const AudioCodecs*>(codecs)) << std::get<AudioError>(codecs).message;
  const auto info =
      std::get<const AudioCodecs*>(codecs)->probe(lirra::test::fixture("backing.m4a").toStdString());
  ASSERT_TRUE(std::holds_alternative<synthesis::AudioFileInfo>(info)) << std::get<AudioError>(info).message;
  EXPECT_EQ(std::get<synthesis::AudioFileInfo>(info).codec, "aac");
}

struct UnusableModule {
  const char* name;
  // Where the module is looked for, given a scratch folder; may put a file there.
  std::string (*place)(const QTemporaryDir& folder);
  const char* says;  // part of the error besides the path
};

void PrintTo(const UnusableModule& module, std::ostream* out) { *out << module.name; }

class UnusableAudioModule : public ::testing::TestWithParam<UnusableModule> {};

// A module that cannot be used gives an error naming the file and why, on
// every call, instead of codecs or a crash.
TEST_P(UnusableAudioModule, GivesAnErrorNamingTheFile) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string path = GetParam().place(folder);
  AudioModule module(path);
  for (int call = 0; call < 2; ++call) {
    const auto codecs = module.codecs();
    ASSERT_TRUE(std::holds_alternative<AudioError>(codecs)) << "call " << call;
    const std::string& message = std::get<AudioError>(codecs).message;
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find(GetParam().says), std::string::npos) << message;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableAudioModule,
    ::testing::Values(UnusableModule{"Missing",
                                     [](const QTemporaryDir& folder) {
                                       return folder.filePath("libtunora_audio.so").toStdString();
                                     },
                                     "cannot load the audio module"},
                      UnusableModule{"NotALibrary",
                                     [](const QTemporaryDir& folder) {
                                       const QString path = folder.filePath("libtunora_audio.so");
                                       QFile file(path);
                                       if (!file.open(QIODevice::WriteOnly) ||
                                           file.write("not a library\n") < 0)
                                         return std::string();
                                       return path.toStdString();
                                     },
                                     "cannot load the audio module"},
                      // Only an absolute path says which file gets loaded; a bare name would
                      // be searched for along the library path.
                      UnusableModule{"RelativePath",
                                     [](const QTemporaryDir&) { return std::string("libtunora_audio.so"); },
                                     "no absolute path"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
