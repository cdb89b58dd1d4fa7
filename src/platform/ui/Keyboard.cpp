/*
 * Turns Qt focus changes into keyboard notifications: will-show when the focus enters an
 * input-method widget from outside one, will-hide when it leaves them, with a kHeight frame along
 * the window's bottom.
 */
#include "platform/ui/Keyboard.h"

#include "platform/NotificationCenter.h"

#include <QApplication>
#include <QRect>
#include <QWidget>

namespace platform::ui {

namespace {

bool isTextInput(const QWidget* widget) {
  return widget != nullptr && widget->testAttribute(Qt::WA_InputMethodEnabled);
}

void announce(const QString& name, const QWidget* input) {
  const QWidget* window = input->window();
  const QRect frame(0, window->height() - Keyboard::kHeight, window->width(), Keyboard::kHeight);
  NotificationCenter::defaultCenter().post(name, {}, {{Keyboard::kEndFrameKey, frame}});
}

}  // namespace

void Keyboard::install() {
  static bool installed = false;
  // Without an application nothing is connected and installed stays false, so a later call can
  // still install.
  if (installed || qApp == nullptr) return;
  installed = true;
  QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget* old, QWidget* now) {
    if (!isTextInput(old) && isTextInput(now)) {
      announce(kWillShowNotification, now);
    } else if (isTextInput(old) && !isTextInput(now)) {
      announce(kWillHideNotification, old);
    }
  });
}

}  // namespace platform::ui
