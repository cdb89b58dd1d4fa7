#include "platform/UserDefaults.h"

#include <QSettings>

#include <mutex>

namespace platform {
namespace {

// One QSettings per call keeps threads apart; the mutex orders the write-through
// so that a reader never sees a half-written file.
std::mutex& settingsMutex() {
  static std::mutex mutex;
  return mutex;
}

QSettings openSettings() { return QSettings(QSettings::IniFormat, QSettings::UserScope, "Tunora", "Tunora"); }

}  // namespace

QVariant UserDefaults::value(const QString& key, const QVariant& fallback) {
  std::lock_guard lock(settingsMutex());
  return openSettings().value(key, fallback);
}

bool UserDefaults::contains(const QString& key) {
  std::lock_guard lock(settingsMutex());
  return openSettings().contains(key);
}

void UserDefaults::setValue(const QString& key, const QVariant& value) {
  std::lock_guard lock(settingsMutex());
  QSettings settings = openSettings();
  settings.setValue(key, value);
  settings.sync();
}

void UserDefaults::remove(const QString& key) {
  std::lock_guard lock(settingsMutex());
  QSettings settings = openSettings();
  settings.remove(key);
  settings.sync();
}

}  // namespace platform
