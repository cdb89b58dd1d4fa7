#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <minizip/zip.h>

#include <vector>

namespace tunora::test {

struct ZipEntry {
  QString name;
  QByteArray content;  // a symbolic link's target when `symbolicLink`
  bool symbolicLink = false;
};

// Writes a zip archive of `entries` as a Unix zip tool would; false when it
// cannot.
inline bool writeZip(const QString& path, const std::vector<ZipEntry>& entries) {
  zipFile archive = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
  if (archive == nullptr) return false;
  bool written = true;
  for (const ZipEntry& entry : entries) {
    zip_fileinfo info{};
    const unsigned long mode = entry.symbolicLink ? 0120777 : 0100644;
    info.external_fa = mode << 16;
    const QByteArray name = entry.name.toUtf8();
    constexpr int kUnixHost = 3;
    written = written &&
              zipOpenNewFileInZip4_64(archive, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                      Z_DEFAULT_STRATEGY, nullptr, 0, kUnixHost << 8, 0, 0) == ZIP_OK &&
              zipWriteInFileInZip(archive, entry.content.constData(),
                                  static_cast<unsigned>(entry.content.size())) == ZIP_OK &&
              zipCloseFileInZip(archive) == ZIP_OK;
  }
  return zipClose(archive, nullptr) == ZIP_OK && written;
}

// A voice library: "inf.n" and "voice.n" at the top.
inline std::vector<ZipEntry> voiceLibraryEntries() {
  return {{"inf.n", "3\nla_1 0 6000 400 2400 220 0 0\n"}, {"voice.n", QByteArray(4096, '\x11')}};
}

}  // namespace tunora::test
