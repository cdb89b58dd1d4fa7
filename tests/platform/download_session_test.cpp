/*
 * Checks how DownloadSession bounds the size of a download served by a loopback file server, under
 * a Wi-Fi reachability override. In each case the download either lands whole at its destination
 * or fails, leaving no file, no partial file and no resume data.
 */
#include "LoopbackFileServer.h"
#include "platform/DownloadSession.h"
#include "platform/Reachability.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <memory>

namespace {

using platform::DownloadSession;
using platform::Error;
using platform::Reachability;
using tunora::test::FileServing;
using tunora::test::LoopbackFileServer;
using namespace std::chrono_literals;

struct SizeCase {
  const char* name;
  qsizetype fileSize;
  FileServing serving;
  qint64 largestFile;
  bool lands;
};

// Files past the largest size, or running past the length their answer
// declares, are refused and leave nothing behind: no file, no partial file,
// no resume data.
TEST(DownloadSessionTest, FilesAreBoundedByTheirDeclaredLengthAndTheLargestSize) {
  Reachability::shared().setOverride(Reachability::Status::ViaWiFi);
  constexpr qint64 kLargest = 64 * 1024;
  // Four cases. An answer with no length exactly at the limit lands, and one sixteen times the
  // limit fails. An answer declaring a length over the limit fails. An answer that runs past its
  // declared 1000 bytes fails even under the library-wide largest transfer size.
  const SizeCase cases[] = {
      {"no length, exactly the largest", kLargest, {.ranges = false}, kLargest, true},
      {"no length, past the largest", 16 * kLargest, {.ranges = false}, kLargest, false},
      {"declared length, past the largest", 16 * kLargest, {}, kLargest, false},
      {"running past the declared length",
       16 * kLargest,
       {.ranges = false, .declaredLength = 1000},
       platform::kLargestFileTransfer,
       false},
  };
  LoopbackFileServer files;
  for (const SizeCase& test : cases) {
    SCOPED_TRACE(test.name);
    QTemporaryDir folder;
    const QString destination = folder.filePath("voice.zip");
    const QByteArray content(test.fileSize, 'v');
    const QString url = files.serve("/voice.zip", content, "application/zip", test.serving);
    DownloadSession session({"bounds", false, test.largestFile}, {});
    // Shared with the completion, which may come after a failed wait.
    auto ended = std::make_shared<std::promise<std::pair<std::optional<Error>, QByteArray>>>();
    auto outcome = ended->get_future();
    auto task = session.downloadTask(
        url, destination, [ended](const std::optional<Error>& error, const QByteArray& resumeData) {
          ended->set_value({error, resumeData});
        });
    task->resume();
    ASSERT_EQ(outcome.wait_for(10s), std::future_status::ready);
    const auto [error, resumeData] = outcome.get();
    EXPECT_EQ(!error.has_value(), test.lands);
    EXPECT_EQ(QFile::exists(destination), test.lands);
    EXPECT_FALSE(QFile::exists(destination + ".part"));
    EXPECT_FALSE(QFile::exists(destination + ".resume"));
    EXPECT_TRUE(resumeData.isEmpty());
  }
  // Restores real reachability for later tests.
  Reachability::shared().clearOverride();
}

}  // namespace
