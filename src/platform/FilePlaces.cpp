/*
 * Builds the app's folder paths under the writable generic data location, creating each folder
 * when asked for it, and marks a folder for backup exclusion with a CACHEDIR.TAG file.
 */
#include "platform/FilePlaces.h"

#include "platform/BuildSettings.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace platform {
namespace {

QString appRoot() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/tunora");
}

// The result of mkpath is not checked, so the path comes back whether or not the folder could be
// made.
QString ensured(const QString& path) {
  QDir().mkpath(path);
  return path;
}

}  // namespace

QString FilePlaces::dataFolder() {
  return ensured(appRoot() + QStringLiteral("/Application Support/") +
                 BuildSettings::current().bundleIdentifier);
}

QString FilePlaces::documentsFolder() { return ensured(appRoot() + QStringLiteral("/Documents")); }

bool FilePlaces::excludeFromBackup(const QString& folder) {
  QFile tag(folder + QStringLiteral("/CACHEDIR.TAG"));
  // An existing tag counts as success and its content is not read.
  if (tag.exists()) return true;
  if (!tag.open(QIODevice::WriteOnly)) return false;
  // The signature line is what backup tools look for.
  tag.write(
      "Signature: 8a477f597d28d172789f06886806bc55\n"
      "# This folder holds Tunora's downloads and working files; backups may skip it.\n");
  return tag.error() == QFileDevice::NoError;
}

}  // namespace platform
