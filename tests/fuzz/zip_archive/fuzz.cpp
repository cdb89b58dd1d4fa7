// Feeds arbitrary bytes to the voice library unpacker's archive reader and checks what it hands on
// for writing: every path stays inside the library's folder, and no more bytes than allowed come
// out, whatever the entries say. The archive is read from memory and nothing is written to disk,
// so that each input costs no file system work.
#include <QDir>
#include <QString>

#include <cstdint>
#include <cstdlib>

#include "making/ZipArchiveReader.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// Small enough for zeros that compress a thousandfold to reach it from a short input.
constexpr qint64 kLargest = 1024 * 1024;

// Checks each path on its own terms, not by the reader's rule. The unpacker
// writes below its folder by joining the two with a slash, so a leading ':'
// (a Qt resource path to QDir) is just a character of a file name here.
bool staysInside(const QString& path) {
  const QString clean = QDir::cleanPath(path);
  return !path.isEmpty() && !path.startsWith(QLatin1Char('/')) && !path.contains(QLatin1Char('\\')) &&
         !path.contains(QChar(u'\0')) && clean != QLatin1String("..") &&
         !clean.startsWith(QLatin1String("../")) && !(path.size() > 1 && path[1] == QLatin1Char(':'));
}

class CheckingWriter : public ZipEntryWriter {
 public:
  QString makeFolder(const QString& path) override {
    require(staysInside(path));
    return {};
  }
  QString startFile(const QString& path) override {
    require(staysInside(path));
    return {};
  }
  QString writeToFile(const char*, qint64 size) override {
    written_ += size;
    require(written_ <= kLargest);
    return {};
  }

 private:
  qint64 written_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const QByteArray archive =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  CheckingWriter writer;
  readZipArchive(archive, writer, kLargest);
  return 0;
}
