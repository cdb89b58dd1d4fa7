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
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  QString identifier = UserDefaults::value(kVendorIdentifierKey).toString();
  if (QUuid::fromString(identifier).isNull()) {
    identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    UserDefaults::setValue(kVendorIdentifierKey, identifier);
  }
  return identifier;
}

QString DeviceInfo::modelName() { return QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::currentCpuArchitecture(); }

QString DeviceInfo::systemName() { return QSysInfo::productType(); }

QString DeviceInfo::systemVersion() { return QSysInfo::productVersion(); }

}  // namespace platform
