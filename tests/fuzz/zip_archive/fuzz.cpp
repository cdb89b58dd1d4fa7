// Feeds arbitrary bytes to the voice library unpacker as a zip archive and checks that nothing is
// ever written beside the library's folder, whatever the entries say.
#include <QDir>
#include <QString>

#include <cstdint>
#include <cstdlib>

#include "ScratchFile.h"
#include "creation/ZipUnpacker.h"

namespace {

using fuzzing::ScratchFile;
using fuzzing::writeFile;

// A folder of this process under /tmp, removed at exit.
struct ScratchFolder {
  ScratchFolder() : path(QStringLiteral("/tmp/tunora-fuzz-%1-unzip").arg(::getpid())) {}
  ~ScratchFolder() { QDir(path).removeRecursively(); }
  QString path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const ScratchFile archive("archive.zip");
  static const ScratchFolder root;
  writeFile(archive.path, data, size);
  const QString library = root.path + QStringLiteral("/lib");
  QDir(root.path).removeRecursively();
  QDir().mkpath(library);
  unzipArchive(QString::fromStdString(archive.path), library);
  // The library's folder is the only thing in the root, whatever happened.
  if (QDir(root.path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System) !=
      QStringList{QStringLiteral("lib")}) {
    std::abort();
  }
  return 0;
}
