#pragma once

// What the program and its tools set up before any screen is made.
namespace AppSetup {

// Names the application, sets the app's font as every widget's default,
// puts Qt's own texts (file dialog, standard buttons) into Chinese, and
// registers the route of every screen class.
void configureApplication();

// Loads Qt's Chinese translations of its own texts once; answers whether
// they are in place (the translation files may be missing).
bool installQtTranslations();

// Launches the app in the running QApplication, as the phone starts it, runs
// the event loop until it quits and waits for the worker threads; returns
// the loop's exit status.
int runApplication();

}  // namespace AppSetup
