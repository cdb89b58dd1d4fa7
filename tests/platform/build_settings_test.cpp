/*
 * Tests for BuildSettings. They check how each setting's name maps to an environment variable,
 * which values load() supplies when no file is given, and how a settings file passed to load()
 * combines with the environment, where the environment wins wherever its value can be read.
 */
#include "platform/BuildSettings.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cstdlib>

using platform::BuildSettings;

TEST(BuildSettings, EnvironmentNamesAreUpperSnakeCase) {
  // Each pair gives a setting name and the variable that environmentName must produce. Every
  // camel-case hump starts a new underscore-separated upper-case word, so windowHeight ends in
  // _WINDOW_HEIGHT.
  const std::vector<std::pair<QString, QString>> cases = {
      {"apiBaseUrl", "TUNORA_API_BASE_URL"},    {"apiKey", "TUNORA_API_KEY"},
      {"apiSecret", "TUNORA_API_SECRET"},       {"appVersion", "TUNORA_APP_VERSION"},
      {"windowHeight", "TUNORA_WINDOW_HEIGHT"},
  };
  for (const auto& [name, variable] : cases)
    EXPECT_EQ(BuildSettings::environmentName(name), variable) << name.toStdString();
}

TEST(BuildSettings, BuiltInDefaultsAreComplete) {
  const BuildSettings settings = BuildSettings::load();
  EXPECT_TRUE(settings.apiBaseUrl.endsWith('/'));
  EXPECT_EQ(settings.apiKey.size(), 8);
  EXPECT_EQ(settings.apiSecret.size(), 32);
  EXPECT_FALSE(settings.appVersion.isEmpty());
  EXPECT_FALSE(settings.bundleIdentifier.isEmpty());
  EXPECT_EQ(settings.pictureBucket, "qelvo-picture");
  EXPECT_EQ(settings.mediaBucket, "qelvo-media");
  EXPECT_EQ(settings.windowWidth, 375);
  EXPECT_EQ(settings.windowHeight, 667);
}

TEST(BuildSettings, FileValuesAreOverriddenByEnvironment) {
  QTemporaryFile file;
  ASSERT_TRUE(file.open());
  file.write(R"({"apiBaseUrl": "http://file.example/", "apiKey": "filekey1", "windowWidth": 320})");
  file.close();
  // The variables are set just before load() and removed right after it, so only this load sees
  // them. The width variable holds text that cannot be read as a number.
  setenv("TUNORA_API_KEY", "envkey99", 1);
  setenv("TUNORA_WINDOW_HEIGHT", "568", 1);
  setenv("TUNORA_WINDOW_WIDTH", "not a number", 1);

  const BuildSettings settings = BuildSettings::load(file.fileName());

  unsetenv("TUNORA_API_KEY");
  unsetenv("TUNORA_WINDOW_HEIGHT");
  unsetenv("TUNORA_WINDOW_WIDTH");
  EXPECT_EQ(settings.apiBaseUrl, "http://file.example/");
  EXPECT_EQ(settings.apiKey, "envkey99");
  EXPECT_EQ(settings.windowHeight, 568);
  EXPECT_EQ(settings.windowWidth, 320) << "an unreadable number keeps the file's value";
  EXPECT_TRUE(settings.apiSecret.isEmpty()) << "a file replaces the built-in defaults as a whole";
}
