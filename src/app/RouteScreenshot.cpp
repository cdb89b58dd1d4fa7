#include "app/RouteScreenshot.h"

#include "app/NavigationBarAppearance.h"
#include "platform/NetworkActivityIndicator.h"
#include "platform/ui/Window.h"
#include "screens/QVPortraitNavigationController.h"
#include "screens/ScreenRouter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QThread>

namespace {

// Runs the event loop until no request has been under way for the quiet
// period, or the time is up.
void waitUntilLoaded(const RouteScreenshot::Options& options) {
  QElapsedTimer total;
  QElapsedTimer quiet;  // since the indicator was first seen off; invalid while it is on
  total.start();
  quiet.start();
  while (total.elapsed() < options.maxWait.count()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (platform::NetworkActivityIndicator::shared().isVisible()) {
      quiet.invalidate();
    } else if (!quiet.isValid()) {
      quiet.start();
    }
    if (quiet.isValid() && quiet.elapsed() >= options.quietPeriod.count()) return;
    QThread::msleep(10);
  }
}

}  // namespace

std::optional<QString> RouteScreenshot::capture(const QString& route, const QString& pngPath,
                                                const Options& options) {
  auto screen = ScreenRouter::shared().screenForRoute(route);
  if (!screen) return QStringLiteral("no screen for the route \"%1\"").arg(route);

  platform::ui::Window window;
  auto* stack = new QVPortraitNavigationController(screen.release());
  setUpNavigationBarAppearance(stack);
  window.setRootScreen(stack);
  window.makeKeyAndVisible();
  waitUntilLoaded(options);

  if (!window.grab().toImage().save(pngPath, "PNG")) {
    return QStringLiteral("cannot write the picture to \"%1\"").arg(pngPath);
  }
  return std::nullopt;
}
