#include "lirra_support.h"
#include "synthesis/QVLirraHelper.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>

namespace {

using lirra::test::fixture;
using lirra::test::readAll;
using lirra::test::waveSamples;

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
  file.close();
  // Rewritten within one clock tick the file would look unchanged; a download never is.
  const std::filesystem::path written = path.toStdString();
  std::filesystem::last_write_time(written,
                                   std::filesystem::last_write_time(written) + std::chrono::seconds(5));
}

// The fixtures' singer copied into a folder; the retuned one's recordings are listed a third
// higher, so the engine moves them to each note's pitch differently.
void placeSinger(const QString& folder, bool retuned) {
  QStringList lines = QString::fromUtf8(readAll(fixture("inf.n"))).split('\n');
  for (int i = 1; retuned && i < lines.size(); ++i) {
    QStringList fields = lines[i].split(' ');
    if (fields.size() > 5) fields[5] = QString::number(fields[5].toDouble() * 1.25, 'f', 2);
    lines[i] = fields.join(' ');
  }
  writeFile(folder + "/inf.n", lines.join('\n').toUtf8());
  writeFile(folder + "/voice.n", readAll(fixture("voice.n")));
}

// Sings note lines 3 to 5 with the singer in `singerFolder` and answers the vocal's samples.
std::optional<std::vector<int16_t>> singLine(const QString& singerFolder, const QString& dataFolder) {
  QVLirraHelper::Request request;
  request.bgmPath = fixture("backing.wav");
  request.lyrics = QStringLiteral("一起");
  request.rangeLocation = 3;
  request.rangeLength = 3;
  request.infPath = singerFolder + "/inf.n";
  request.voicePath = singerFolder + "/voice.n";
  request.songPath = fixture("line.txt");
  QVLirraHelper::shared().setDataFolder(dataFolder);
  std::optional<QString> sung;
  // Equal start and end times: the vocal is answered at once, without a mix.
  const bool accepted = QVLirraHelper::shared().mixSongWithBGMPath(
      request, [&](const QString& path) { sung = path; }, [](const LirraError&) {});
  if (!accepted || !sung) return std::nullopt;
  return waveSamples(readAll(*sung));
}

TEST(LirraSingerChangeTest, FilesChangedBetweenTwoLinesAreSungFromTheNewFiles) {
  QTemporaryDir data, singer, reference;
  placeSinger(reference.path(), true);
  const auto retuned = singLine(reference.path(), data.path());
  placeSinger(singer.path(), false);
  const auto before = singLine(singer.path(), data.path());
  const auto unchanged = singLine(singer.path(), data.path());
  placeSinger(singer.path(), true);
  const auto after = singLine(singer.path(), data.path());
  ASSERT_TRUE(retuned && before && unchanged && after);

  EXPECT_EQ(*unchanged, *before);
  EXPECT_NE(*before, *retuned);
  EXPECT_EQ(*after, *retuned);  // as a first load of the retuned singer sings it
}

}  // namespace
