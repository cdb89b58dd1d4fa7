// The program: the app's window, started as the phone would start the app.

#include "app/AppSetup.h"
#include "app/ApplicationEvents.h"
#include "app/QVAppDelegate.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  AppSetup::configureApplication();
  QVAppDelegate delegate;
  ApplicationEvents events(delegate);
  events.launch();
  return QApplication::exec();
}
