#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tunora::test {

// PATH holds only a folder of our own while alive, where a stand-in for the
// desktop's URL opener (xdg-open) may lie.
class OwnPath {
 public:
  OwnPath() : saved_(qgetenv("PATH")) { qputenv("PATH", folder_.path().toLocal8Bit()); }
  ~OwnPath() { qputenv("PATH", saved_); }
  OwnPath(const OwnPath&) = delete;
  OwnPath& operator=(const OwnPath&) = delete;

  void putOpener(const QByteArray& script) {
    QFile file(folder_.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + script);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

 private:
  QTemporaryDir folder_;
  QByteArray saved_;
};

}  // namespace tunora::test
