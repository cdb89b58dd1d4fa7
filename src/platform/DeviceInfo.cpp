#include "platform/DeviceInfo.h"

#include "platform/UserDefaults.h"

#include <QSysInfo>
#include <QUuid>

#include <mutex>

namespace platform {
namespace {
const QString kVendorIdentifierKey = QStringLiteral("TunoraVendorIdentifier");
}

QString DeviceInfo::vendorIdentifier() {
  // Every request is signed with it, so it is read from the settings once.
  static std::mutex mutex;
  static QString known;
  std::lock_guard lock(mutex);
  if (!known.isEmpty()) return known;
  QString identifier = UserDefaults::value(kVendorIdentifierKey).toString();
  if (QUuid::fromString(identifier).isNull()) {
    identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    UserDefaults::setValue(kVendorIdentifierKey, identifier);
  }
  known = identifier;
  return identifier;
}

// The system does not change while the app runs; asking it reads files.
QString DeviceInfo::modelName() {
  static const QString name = QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::currentCpuArchitecture();
  return name;
}

QString DeviceInfo::systemName() {
  static const QString name = QSysInfo::productType();
  return name;
}

QString DeviceInfo::systemVersion() {
  static const QString version = QSysInfo::productVersion();
  return version;
}

}  // namespace platform
