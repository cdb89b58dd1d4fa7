/*
 * Sets up the Qt application before any screen exists: names, the default font, Qt's own Chinese
 * texts and every subsystem's routes. runApplication runs that setup, then builds the delegate,
 * the state bridge and the link-failure alert inside a scope, launches and runs the event loop. It
 * joins the worker threads only after that scope has closed.
 */
#include "app/AppSetup.h"

#include "creation/CreationRoutes.h"
#include "listening/ListeningRoutes.h"
#include "social/SocialRoutes.h"

#include "app/ApplicationEvents.h"
#include "app/LinkOpenFailureAlert.h"
#include "app/QVAppDelegate.h"
#include "platform/BuildSettings.h"
#include "platform/WorkerPool.h"
#include "screens/QVStyle.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

constexpr int kDefaultPointSize = 14;

// Screen classes register their route patterns here, each subsystem through
// its own registration function.
void registerRoutes() {
  registerCreationRoutes();
  registerListeningRoutes();
  registerSocialRoutes();
}

}  // namespace

bool AppSetup::installQtTranslations() {
  // The static pointer makes the install happen once per process. A failed load is not remembered,
  // so a later call tries again. The translator's parent is the application object.
  static QTranslator* translator = nullptr;
  if (translator != nullptr) return true;
  auto* loaded = new QTranslator(QCoreApplication::instance());
  if (!loaded->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete loaded;
    return false;
  }
  QCoreApplication::installTranslator(loaded);
  translator = loaded;
  return true;
}

void AppSetup::configureApplication() {
  QCoreApplication::setOrganizationName(QStringLiteral("Tunora"));
  QCoreApplication::setApplicationName(QStringLiteral("Tunora"));
  QCoreApplication::setApplicationVersion(platform::BuildSettings::current().appVersion);
  // Ties the window to its desktop entry (tunora.desktop), for its icon and name in docks and task bars.
  QGuiApplication::setDesktopFileName(QStringLiteral("tunora"));
  QApplication::setFont(QVStyle::font(kDefaultPointSize));
  // The result is ignored: when the files are missing, Qt's texts simply stay untranslated.
  installQtTranslations();
  registerRoutes();
}

int AppSetup::runApplication() {
  configureApplication();
  int status = 0;
  {
    QVAppDelegate delegate;
    ApplicationEvents events(delegate);
    LinkOpenFailureAlert linkOpenFailures;
    events.launch();
    status = QApplication::exec();
  }
  platform::joinWorkerThreads();
  return status;
}
