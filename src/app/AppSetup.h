#pragma once

namespace platform::ui {
class NavigationController;
}

// What the program and its tools set up before any screen is made.
namespace AppSetup {

// Names the application, sets the app's font as every widget's default, and
// registers the route of every screen class.
void configureApplication();

// Launches the app in the running QApplication, as the phone starts it, runs
// the event loop until it quits and waits for the worker threads; returns
// the loop's exit status.
int runApplication();

// Every navigation bar from now on, and the bar of `existing` when given, in
// the app's colour with the black style.
void setUpNavigationBarAppearance(platform::ui::NavigationController* existing);

}  // namespace AppSetup
