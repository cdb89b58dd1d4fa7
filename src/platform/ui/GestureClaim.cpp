/*
 * Keeps the single gesture owner in a function-local QPointer, which turns null when that owner is
 * destroyed and so frees the claim.
 */
#include "platform/ui/GestureClaim.h"

#include <QPointer>

namespace platform::ui {

namespace {
QPointer<QObject>& holder() {
  static QPointer<QObject> owner;
  return owner;
}
}  // namespace

bool GestureClaim::claim(QObject* owner) {
  // The holder claiming again gets true.
  if (holder() != nullptr && holder() != owner) return false;
  holder() = owner;
  return true;
}

void GestureClaim::release(QObject* owner) {
  if (holder() == owner) holder() = nullptr;
}

bool GestureClaim::isHeldByOther(const QObject* owner) { return holder() != nullptr && holder() != owner; }

}  // namespace platform::ui
