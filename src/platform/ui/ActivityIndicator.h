/*
 * Declares the spinner widget. It is visible only while its timer runs, so isAnimating simply
 * reads the timer's state.
 */
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace platform::ui {

// A spinning wheel; hidden while stopped.
class ActivityIndicator : public QWidget {
  Q_OBJECT
 public:
  explicit ActivityIndicator(QWidget* parent = nullptr);

  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return timer_.isActive(); }
  void setColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QTimer timer_;
  // Always in 0..11; the shading counts each spoke's offset from it.
  int step_ = 0;
  QColor color_ = Qt::white;
};

}  // namespace platform::ui
