/*
 * Looks pictures up by name, registering the listening image resources exactly once, before the
 * first lookup.
 */
#include "listening/QVListeningImages.h"

#include "screens/QVImages.h"

#include <mutex>

static void initListeningImages() { Q_INIT_RESOURCE(listening_images); }

QPixmap listeningImage(const QString& name) {
  static std::once_flag loaded;
  std::call_once(loaded, initListeningImages);
  return QVImages::named(name);
}
