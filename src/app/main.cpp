// The program: the app's window, started as the phone would start the app.

#include "app/AppSetup.h"
#include "platform/QuitOnTerminationSignals.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  platform::quitOnTerminationSignals();
  return AppSetup::runApplication();
}
