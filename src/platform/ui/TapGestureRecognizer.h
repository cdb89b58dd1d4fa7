#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QWidget>

#include <functional>

namespace platform::ui {

// Runs an action when `widget` gets a number of taps in a row, each begun
// soon after the one before. Taps that a child takes (a link, a button) do not
// count. Owned by the widget.
class TapGestureRecognizer : public QObject {
  Q_OBJECT
 public:
  static constexpr int kTapIntervalMilliseconds = 350;

  TapGestureRecognizer(QWidget* widget, int numberOfTapsRequired, std::function<void()> action);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int required_;
  std::function<void()> action_;
  int taps_ = 0;
  QElapsedTimer sinceLastTap_;
};

}  // namespace platform::ui
