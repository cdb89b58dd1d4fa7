/*
 * Keeps a widget's opacity in a QGraphicsOpacityEffect that exists only while alpha is below 1. A
 * null widget is ignored, and reading one without such an effect gives 1.
 */
#include "platform/ui/ViewAlpha.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

#include <algorithm>

namespace platform::ui {

void setViewAlpha(QWidget* view, double alpha) {
  if (view == nullptr) return;
  // An effect of another kind counts as none and is replaced.
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
  if (alpha >= 1.0) {
    if (effect != nullptr) view->setGraphicsEffect(nullptr);
    return;
  }
  if (effect == nullptr) {
    effect = new QGraphicsOpacityEffect(view);
    view->setGraphicsEffect(effect);
  }
  // Negative alpha becomes 0.
  effect->setOpacity(std::max(0.0, alpha));
}

double viewAlpha(const QWidget* view) {
  const auto* effect =
      view != nullptr ? qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect()) : nullptr;
  return effect != nullptr ? effect->opacity() : 1.0;
}

}  // namespace platform::ui
