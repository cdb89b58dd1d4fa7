#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QKeyEvent;

namespace platform::ui {

// Lets the app's windows be used from the keyboard alone:
// - Tab and Shift+Tab move the focus through every control of the front
//   screen that a click reaches (buttons, fields, list cells), in reading
//   order (top to bottom, then left to right), round to the first again;
//   screens under an alert or a presented screen are passed over;
// - Enter presses the focused button (Space does so already);
// - Esc escapes the front screen: closes the top alert or sheet, or goes back;
// - the arrow keys move from a cell to the nearest cell that way, scrolling
//   the list to bring more cells in;
// - the focus is drawn, once the keyboard is in use, as a ring around the
//   focused control; a click puts the ring away.
// Installed once for the whole app; main thread only.
class KeyboardNavigation : public QObject {
  Q_OBJECT
 public:
  static void install();

  // Scrolls the list that holds `widget`, if any, until all of it shows.
  static void reveal(QWidget* widget);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit KeyboardNavigation(QObject* parent);
  bool keyPressed(QWidget* receiver, const QKeyEvent& key);
  void moveFocus(QWidget* window, bool forward);
  void focus(QWidget* widget);
  void showRing();

  bool keyboardInUse_ = false;
  QPointer<QWidget> ring_;
};

}  // namespace platform::ui
