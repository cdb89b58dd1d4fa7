#pragma once

#include <QObject>

class QVAppDelegate;

// Turns the desktop's application state (the window active, inactive or
// hidden) into the delegate's application events, and the end of the program
// (the loop quitting, or the desktop session asking it to keep its data) into
// its will-terminate.
class ApplicationEvents : public QObject {
  Q_OBJECT
 public:
  explicit ApplicationEvents(QVAppDelegate& delegate, QObject* parent = nullptr);

  // Launches the app, then reports it active, as a phone does after launch.
  void launch();
  void applicationStateChanged(Qt::ApplicationState state);

 private:
  QVAppDelegate& delegate_;
};
