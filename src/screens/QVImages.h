#pragma once

#include <QPixmap>
#include <QString>

// The pictures the app ships with, by name ("global_nav_back").
class QVImages {
 public:
  // A null pixmap when there is no such picture.
  static QPixmap named(const QString& name);
};
