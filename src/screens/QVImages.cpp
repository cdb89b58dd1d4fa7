/*
 * Loads bundled PNGs by name from the Qt resource tree, registering the resources once first.
 */
#include "screens/QVImages.h"

#include <mutex>

static void initImageResources() { Q_INIT_RESOURCE(screens_images); }

QPixmap QVImages::named(const QString& name) {
  static std::once_flag resourcesLoaded;
  std::call_once(resourcesLoaded, initImageResources);
  return QPixmap(QStringLiteral(":/images/%1.png").arg(name));
}
