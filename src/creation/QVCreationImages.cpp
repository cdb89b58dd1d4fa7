/*
 * Registers the creation pictures' resources once, on the first lookup, then finds pictures by
 * name.
 */
#include "creation/QVCreationImages.h"

#include "screens/QVImages.h"

#include <mutex>

static void initCreationImages() { Q_INIT_RESOURCE(creation_images); }

QPixmap creationImage(const QString& name) {
  static std::once_flag loaded;
  std::call_once(loaded, initCreationImages);
  return QVImages::named(name);
}
