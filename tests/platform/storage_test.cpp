/*
 * Checks the platform storage helpers against the folders named by environment variables. It
 * covers settings written through UserDefaults, the persisted identifier in DeviceInfo, and the
 * folders FilePlaces creates under the data home. Paths are compared against XDG_CONFIG_HOME and
 * XDG_DATA_HOME, so those variables must point at folders set aside for the run.
 */
#include "platform/DeviceInfo.h"
#include "platform/FilePlaces.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUuid>

#include <gtest/gtest.h>

using namespace platform;

TEST(UserDefaults, WritesThroughAndRemoves) {
  // The key must be absent at the start, so the settings store has to begin empty for each run.
  EXPECT_FALSE(UserDefaults::contains("QVIntroFirstShowKey"));
  UserDefaults::setValue("QVIntroFirstShowKey", true);
  EXPECT_TRUE(UserDefaults::value("QVIntroFirstShowKey").toBool());
  UserDefaults::remove("QVIntroFirstShowKey");
  EXPECT_FALSE(UserDefaults::contains("QVIntroFirstShowKey"));
  // After removal, the fallback passed to value is what comes back.
  EXPECT_EQ(UserDefaults::value("QVIntroFirstShowKey", 5).toInt(), 5);
}

TEST(UserDefaults, LivesUnderTheIsolatedConfigFolder) {
  UserDefaults::setValue("probe", 1);
  const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  EXPECT_TRUE(QFile::exists(config + "/Tunora/Tunora.ini"));
}

TEST(DeviceInfo, VendorIdentifierIsAStableUuid) {
  const QString first = DeviceInfo::vendorIdentifier();
  EXPECT_FALSE(QUuid::fromString(first).isNull());
  EXPECT_EQ(DeviceInfo::vendorIdentifier(), first);
}

TEST(DeviceInfo, BrokenStoredIdentifierIsReplaced) {
  // A stored value that does not parse as a UUID must not be handed out; the test expects a valid
  // UUID in its place.
  UserDefaults::setValue("TunoraVendorIdentifier", "garbage");
  EXPECT_FALSE(QUuid::fromString(DeviceInfo::vendorIdentifier()).isNull());
}

TEST(DeviceInfo, DescribesTheSystem) {
  EXPECT_FALSE(DeviceInfo::modelName().isEmpty());
  EXPECT_FALSE(DeviceInfo::systemName().isEmpty());
}

TEST(FilePlaces, FoldersAreCreatedUnderTheDataHome) {
  const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
  const QString data = FilePlaces::dataFolder();
  const QString documents = FilePlaces::documentsFolder();
  EXPECT_TRUE(data.startsWith(dataHome));
  EXPECT_TRUE(documents.startsWith(dataHome));
  EXPECT_TRUE(data.endsWith("/com.tunora.app"));
  EXPECT_NE(data, documents);
  EXPECT_TRUE(QDir(data).exists());
  EXPECT_TRUE(QDir(documents).exists());
}

TEST(FilePlaces, BackupExclusionWritesTheCacheDirectoryTag) {
  const QString data = FilePlaces::dataFolder();
  // The tag file is written into the folder, and its first line has to begin with the fixed
  // signature line of the cache-directory tagging convention.
  ASSERT_TRUE(FilePlaces::excludeFromBackup(data));
  QFile tag(data + "/CACHEDIR.TAG");
  ASSERT_TRUE(tag.open(QIODevice::ReadOnly));
  EXPECT_TRUE(tag.readLine().startsWith("Signature: 8a477f597d28d172789f06886806bc55"));
  EXPECT_TRUE(FilePlaces::excludeFromBackup(data)) << "a second call keeps the tag";
}

TEST(FilePlaces, BackupExclusionOfAMissingFolderFails) {
  // The folder is not created on demand, so a path two levels below an absent folder makes the
  // call return false.
  EXPECT_FALSE(FilePlaces::excludeFromBackup(FilePlaces::dataFolder() + "/missing/deeper"));
}
