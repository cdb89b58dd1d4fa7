#pragma once

#include "platform/NotificationCenter.h"

#include <QUrl>

// Tells the person when a link could not be opened outside the app (no
// browser could be started), with its address, so that they can open it
// themselves. Shown over the front screen of the key window while alive.
class LinkOpenFailureAlert {
 public:
  static inline const QString kTitle = QStringLiteral("无法打开浏览器");

  LinkOpenFailureAlert();

  static void show(const QUrl& url);

 private:
  platform::NotificationCenter::Observation observation_;
};
