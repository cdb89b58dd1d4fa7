/*
 * Bridges QGuiApplication signals to QVAppDelegate. State changes are matched against the
 * delegate's own state so that it receives phone-style transitions. Both aboutToQuit and a
 * session's commitDataRequest call applicationWillTerminate.
 */
#include "app/ApplicationEvents.h"

#include "app/QVAppDelegate.h"

#include <QGuiApplication>
#include <QSessionManager>

using State = QVAppDelegate::ApplicationState;

ApplicationEvents::ApplicationEvents(QVAppDelegate& delegate, QObject* parent)
    : QObject(parent), delegate_(delegate) {
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
          &ApplicationEvents::applicationStateChanged);
  connect(qGuiApp, &QCoreApplication::aboutToQuit, this, [this] { delegate_.applicationWillTerminate(); });
  // A desktop session that ends may end the process without letting the loop
  // quit; it asks the app to keep its data first.
  connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
          [this](QSessionManager&) { delegate_.applicationWillTerminate(); });
}

void ApplicationEvents::launch() {
  delegate_.applicationDidFinishLaunching();
  delegate_.applicationDidBecomeActive();
}

// Events are sent only for real transitions, and any step skipped in between is filled in. From
// Background to Active the delegate gets willEnterForeground, then didBecomeActive. From Active to
// Hidden it gets willResignActive, then didEnterBackground. From Hidden to Suspended it gets
// nothing.
void ApplicationEvents::applicationStateChanged(Qt::ApplicationState state) {
  const State before = delegate_.applicationState();
  switch (state) {
    case Qt::ApplicationActive:
      if (before == State::Background) delegate_.applicationWillEnterForeground();
      if (before != State::Active) delegate_.applicationDidBecomeActive();
      break;
    case Qt::ApplicationInactive:
      if (before == State::Active) delegate_.applicationWillResignActive();
      if (before == State::Background) delegate_.applicationWillEnterForeground();
      break;
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended:
      if (before == State::Active) delegate_.applicationWillResignActive();
      if (before != State::Background) delegate_.applicationDidEnterBackground();
      break;
  }
}
