// The program: the app's window, started as the phone would start the app.

#include "app/AppSetup.h"
#include "app/ApplicationEvents.h"
#include "app/QVAppDelegate.h"
#include "platform/QuitOnTerminationSignals.h"
#include "platform/WorkerPool.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  platform::quitOnTerminationSignals();
  AppSetup::configureApplication();
  int status = 0;
  {
    QVAppDelegate delegate;
    ApplicationEvents events(delegate);
    events.launch();
    status = QApplication::exec();
  }
  platform::joinWorkerThreads();
  return status;
}
