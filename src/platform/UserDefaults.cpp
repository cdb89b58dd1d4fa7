#include "platform/UserDefaults.h"

#include <QSettings>

#include <memory>
#include <mutex>

namespace platform {
namespace {

// One settings object for the process, opened on first use: opening one per
// call re-reads the file and costs tens of microseconds on every signed
// request. The mutex keeps threads apart, and every write is synced at once.
struct SharedSettings {
  std::mutex mutex;
  std::unique_ptr<QSettings> settings;

  QSettings& open() {
    if (!settings)
      settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "Tunora", "Tunora");
    return *settings;
  }
};

SharedSettings& shared() {
  static SharedSettings instance;
  return instance;
}

}  // namespace

QVariant UserDefaults::value(const QString& key, const QVariant& fallback) {
  auto& shared = platform::shared();
  std::lock_guard lock(shared.mutex);
  return shared.open().value(key, fallback);
}

bool UserDefaults::contains(const QString& key) {
  auto& shared = platform::shared();
  std::lock_guard lock(shared.mutex);
  return shared.open().contains(key);
}

void UserDefaults::setValue(const QString& key, const QVariant& value) {
  auto& shared = platform::shared();
  std::lock_guard lock(shared.mutex);
  QSettings& settings = shared.open();
  settings.setValue(key, value);
  settings.sync();
}

void UserDefaults::remove(const QString& key) {
  auto& shared = platform::shared();
  std::lock_guard lock(shared.mutex);
  QSettings& settings = shared.open();
  settings.remove(key);
  settings.sync();
}

void UserDefaults::removeAll() {
  auto& shared = platform::shared();
  std::lock_guard lock(shared.mutex);
  QSettings& settings = shared.open();
  settings.clear();
  settings.sync();
}

}  // namespace platform
