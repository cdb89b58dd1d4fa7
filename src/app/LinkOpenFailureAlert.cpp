/*
 * Registers for UrlOpener's open-failed notification and keeps the returned observation in
 * observation_. Each notification shows an alert with the URL that failed, so the user can open it
 * in a browser.
 */
#include "app/LinkOpenFailureAlert.h"

#include "platform/UrlOpener.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Window.h"

#include <memory>

using platform::ui::AlertAction;
using platform::ui::AlertController;

LinkOpenFailureAlert::LinkOpenFailureAlert()
    : observation_(platform::NotificationCenter::defaultCenter().addObserver(
          platform::UrlOpener::kOpenFailedNotification, [](const platform::Notification& note) {
            show(note.userInfo.value(platform::UrlOpener::kUrlKey).toUrl());
          })) {}

void LinkOpenFailureAlert::show(const QUrl& url) {
  platform::ui::Window* window = platform::ui::Window::keyWindow();
  platform::ui::ScreenController* front = window != nullptr ? window->topPresentedScreen() : nullptr;
  // With no key window or no presented screen, the failure is not shown.
  if (front == nullptr) return;
  auto alert = std::make_unique<AlertController>(
      kTitle, QStringLiteral("请在浏览器中打开这个地址：\n%1").arg(url.toString()),
      AlertController::Style::Alert);
  alert->addAction({QStringLiteral("确定"), AlertAction::Style::Cancel, {}});
  // The alert is released only when presentScreen reports success; otherwise the unique_ptr
  // deletes it on return.
  if (front->presentScreen(alert.get(), true)) alert.release();
}
