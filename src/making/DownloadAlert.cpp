/*
 * Shows a continue or cancel alert about a download, and builds its title from a size in bytes.
 */
#include "making/DownloadAlert.h"

#include "platform/ui/AlertController.h"
#include "platform/ui/Window.h"

using platform::ui::AlertAction;
using platform::ui::AlertController;

void presentDownloadAlert(const QString& title, std::function<void()> onContinue,
                          std::function<void()> onCancel) {
  auto* window = platform::ui::Window::keyWindow();
  if (window == nullptr || window->rootScreen() == nullptr) return;
  auto* alert = new AlertController(title, QString(), AlertController::Style::Alert);
  alert->addAction({QStringLiteral("继续"), AlertAction::Style::Default, std::move(onContinue)});
  alert->addAction({QStringLiteral("取消"), AlertAction::Style::Cancel, std::move(onCancel)});
  // If the root cannot present the alert, it is tried from the screen on top. If that also fails,
  // the alert has no owner and is deleted.
  if (window->rootScreen()->presentScreen(alert, true)) return;
  if (!window->topPresentedScreen()->presentScreen(alert, true)) delete alert;
}

QString downloadAlertTitle(const QString& prefix, qint64 bytes) {
  // Example: 1572864 bytes is 1.5 MiB, which gives "（1.5M）".
  const float megabytes = static_cast<float>(bytes) / 1024.0f / 1024.0f;
  return prefix + QString::asprintf("（%.1lfM），是否继续？", static_cast<double>(megabytes));
}
