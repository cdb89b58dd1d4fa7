#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>

class QLabel;

namespace platform::ui {

class ActivityIndicator;
class CircleChart;

// The modal progress overlay: a box in the middle of the key window with a
// spinner, a progress ring, or a success or error mark, and a status text.
// Success and error go away by themselves after a time that grows with the
// text. With the black mask the window is dimmed and takes no touches while
// the overlay shows; without it touches reach the screen underneath.
// Main thread only.
class ProgressOverlay : public QWidget {
  Q_OBJECT
 public:
  enum class Mask { None, Black };
  enum class Kind { Spinner, Progress, Success, Error };

  static void show(Mask mask = Mask::None);
  static void showStatus(const QString& status, Mask mask = Mask::None);
  // `fraction` 0 .. 1.
  static void showProgress(double fraction, const QString& status = {}, Mask mask = Mask::None);
  static void showSuccess(const QString& status = {});
  static void showError(const QString& status = {});
  static void dismiss();
  static void dismissAfter(std::chrono::milliseconds delay);

  // The overlay of the key window, or none when it has never shown.
  static ProgressOverlay* current();
  static bool isShowing();

  Kind kind() const { return kind_; }
  QString status() const;
  double progress() const;
  Mask mask() const { return mask_; }

  // How long a success or error text stays.
  static std::chrono::milliseconds displayDuration(const QString& status);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  explicit ProgressOverlay(QWidget* window);
  static ProgressOverlay& forKeyWindow();
  void present(Kind kind, const QString& status, Mask mask);
  void layoutBox();

  QWidget* box_;
  QLabel* statusLabel_;
  ActivityIndicator* spinner_;
  CircleChart* ring_;
  QWidget* mark_;
  QTimer dismissTimer_;
  QString status_;
  Kind kind_ = Kind::Spinner;
  Mask mask_ = Mask::None;
};

}  // namespace platform::ui
