#pragma once

// What the app has written to its own folders.

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>

namespace tunora::test {

// Every file under the app's settings, data and cache folders holding `text`.
inline QStringList filesHolding(const QByteArray& text) {
  QStringList found;
  for (const auto location : {QStandardPaths::GenericConfigLocation, QStandardPaths::GenericDataLocation,
                              QStandardPaths::GenericCacheLocation}) {
    QDirIterator files(QStandardPaths::writableLocation(location), QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
      QFile file(files.next());
      if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text)) found << file.fileName();
    }
  }
  return found;
}

}  // namespace tunora::test
