/*
 * Tests unzipArchive, which unpacks a voice library archive into a folder and returns an empty
 * string on success or an error text otherwise. Archives are built with writeZip in a temporary
 * root. In each refused case, a listing of every entry under that root must show nothing written
 * besides the archive itself. The cases cover overwriting existing files, entries that escape the
 * folder, size bounds passed in or derived from the archive, and damaged or non-zip input.
 */
#include "CreationFixtures.h"
#include "ZipFixture.h"
#include "making/ZipUnpacker.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using tunora::test::voiceLibraryEntries;
using tunora::test::writeFile;
using tunora::test::writeZip;
using tunora::test::ZipEntry;

class ZipUnpackingTest : public ::testing::Test {
 protected:
  QString library() const { return root.path() + "/sound/lib1"; }
  QString archive() const { return library() + "/voice.zip"; }

  // Every file and link under the temporary root, relative to it.
  QStringList everything() const {
    QStringList found;
    // Hidden and System are included so that hidden files and symbolic links, dangling ones too,
    // appear in the listing.
    QDirIterator it(root.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) found << QDir(root.path()).relativeFilePath(it.next());
    // Sorting makes the comparison independent of the order in which directories are read.
    found.sort();
    return found;
  }

  QTemporaryDir root;
};

TEST_F(ZipUnpackingTest, AVoiceLibraryLandsInItsFolderOverwritingWhatWasThere) {
  ASSERT_TRUE(QDir().mkpath(library()));
  // This older inf.n must be replaced by the archive's content.
  ASSERT_TRUE(writeFile(library() + "/inf.n", "old"));
  auto entries = voiceLibraryEntries();
  // A directory entry with a trailing slash, plus a file inside it, checks that subfolders are
  // created.
  entries.push_back({"extra/", {}});
  entries.push_back({"extra/readme.txt", "歌手"});
  ASSERT_TRUE(writeZip(archive(), entries));

  EXPECT_EQ(unzipArchive(archive(), library()), "");
  for (const auto& entry : voiceLibraryEntries()) {
    QFile file(library() + "/" + entry.name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), entry.content);
  }
  // The archive itself stays where it was after unpacking.
  EXPECT_EQ(everything(),
            QStringList({"sound", "sound/lib1", "sound/lib1/extra", "sound/lib1/extra/readme.txt",
                         "sound/lib1/inf.n", "sound/lib1/voice.n", "sound/lib1/voice.zip"}));
}

// Entries that would write outside the folder refuse the whole archive and
// leave the folder as it was: no half library, nothing outside.
TEST_F(ZipUnpackingTest, EntriesLeavingTheFolderRefuseTheArchive) {
  const QString outside = root.path() + "/outside";
  struct Case {
    const char* name;
    ZipEntry entry;
  };
  const Case cases[] = {
      {"parent", {"../x", "escaped"}},
      {"deep parent", {"a/../../x", "escaped"}},
      {"absolute", {outside, "escaped"}},
      {"backslash parent", {"..\\x", "escaped"}},
      {"symbolic link", {"inf.n", outside.toUtf8(), true}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Each case starts from an empty library folder.
    QDir(library()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(library()));
    auto entries = voiceLibraryEntries();
    // The bad entry goes second, after a good one, so refusing the archive must also leave the
    // earlier good entry unwritten.
    entries.insert(entries.begin() + 1, test.entry);
    ASSERT_TRUE(writeZip(archive(), entries));

    EXPECT_NE(unzipArchive(archive(), library()), "");
    EXPECT_EQ(everything(), QStringList({"sound", "sound/lib1", "sound/lib1/voice.zip"}));
  }
}

// A small archive may declare a huge library (zeros compress a thousandfold):
// the declared sizes are summed and bounded before anything is written.
TEST_F(ZipUnpackingTest, ArchivesUnpackingPastTheLargestSizeWriteNothing) {
  constexpr qint64 kLargest = 64 * 1024;
  const auto inf = voiceLibraryEntries().front();
  struct Case {
    const char* name;
    std::vector<ZipEntry> entries;
    bool unpacked;
  };
  const Case cases[] = {
      {"exactly the largest", {inf, {"voice.n", QByteArray(kLargest - inf.content.size(), '\0')}}, true},
      {"one byte more", {inf, {"voice.n", QByteArray(kLargest - inf.content.size() + 1, '\0')}}, false},
      {"sixteen times more in one entry", {inf, {"voice.n", QByteArray(16 * kLargest, '\0')}}, false},
      {"more in many entries",
       {inf, {"a", QByteArray(kLargest / 2, '\0')}, {"b", QByteArray(kLargest / 2, '\0')}},
       false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    QDir(library()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(library()));
    ASSERT_TRUE(writeZip(archive(), test.entries));
    // Zeros compress so well that each archive stays under a quarter of the bound, so a refusal
    // cannot come from the archive's own size.
    ASSERT_LT(QFileInfo(archive()).size(), kLargest / 4) << "the archive itself is small";

    const QString error = unzipArchive(archive(), library(), kLargest);
    EXPECT_EQ(error.isEmpty(), test.unpacked) << error.toStdString();
    if (!test.unpacked) {
      EXPECT_EQ(everything(), QStringList({"sound", "sound/lib1", "sound/lib1/voice.zip"}));
    } else {
      EXPECT_EQ(QFileInfo(library() + "/voice.n").size(), kLargest - inf.content.size());
    }
  }
}

// Without a bound of its own, an archive may unpack to what sampled sound of
// its size can be: a library of sound unpacks, a bomb of zeros does not.
TEST_F(ZipUnpackingTest, AVoiceLibraryUnpacksToNoMoreThanItsArchiveCanHold) {
  // Two megabytes of bytes from a linear recurrence barely compress, so the archive is about as
  // large as what it unpacks to.
  QByteArray sound(2 * 1024 * 1024, Qt::Uninitialized);
  quint32 noise = 12345;
  for (char& sample : sound) {
    noise = noise * 1664525u + 1013904223u;
    sample = static_cast<char>(noise >> 24);
  }
  const auto inf = voiceLibraryEntries().front();
  struct Case {
    const char* name;
    QByteArray voice;
    bool unpacked;
  };
  const Case cases[] = {
      {"two megabytes of sound", sound, true},
      {"zeros past four times the archive and a megabyte", QByteArray(8 * 1024 * 1024, '\0'), false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    QDir(library()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(library()));
    ASSERT_TRUE(writeZip(archive(), {inf, {"voice.n", test.voice}}));
    const QString error = unzipArchive(archive(), library());
    EXPECT_EQ(error.isEmpty(), test.unpacked) << error.toStdString();
    // A refused archive leaves no voice.n behind.
    EXPECT_EQ(QFileInfo::exists(library() + "/voice.n"), test.unpacked);
  }
}

TEST_F(ZipUnpackingTest, DamagedOrForeignArchivesWriteNothing) {
  ASSERT_TRUE(QDir().mkpath(library()));
  ASSERT_TRUE(writeZip(archive(), voiceLibraryEntries()));
  QFile file(archive());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray whole = file.readAll();
  file.close();
  QByteArray flipped = whole;
  flipped[40] = static_cast<char>(flipped[40] ^ 0x5a);  // inside the first entry's data

  // The three inputs are the archive cut in half, the archive with one byte of entry data changed,
  // and a short HTML text that is not a zip at all.
  for (const QByteArray& content : {whole.left(whole.size() / 2), flipped, QByteArray("<html>404</html>")}) {
    ASSERT_TRUE(writeFile(archive(), content));
    // Each one must produce an error and leave only the archive file in the folder.
    EXPECT_NE(unzipArchive(archive(), library()), "");
    EXPECT_EQ(everything(), QStringList({"sound", "sound/lib1", "sound/lib1/voice.zip"}));
  }
}

}  // namespace
