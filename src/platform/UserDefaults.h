#pragma once

#include <QString>
#include <QVariant>

namespace platform {

// The app's user defaults: an INI file under the XDG config folder, written
// through at once. Safe to use from any thread.
class UserDefaults {
 public:
  static QVariant value(const QString& key, const QVariant& fallback = {});
  static bool contains(const QString& key);
  static void setValue(const QString& key, const QVariant& value);
  static void remove(const QString& key);
  // Forgets every value, as on a fresh install; tests start each case so.
  static void removeAll();
};

}  // namespace platform
