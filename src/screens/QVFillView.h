#pragma once

#include <QColor>
#include <QWidget>

// A view filled with one colour (alpha allowed), optionally with rounded
// corners; what lies outside the rounded shape stays see-through.
class QVFillView : public QWidget {
  Q_OBJECT
 public:
  explicit QVFillView(const QColor& color, double cornerRadius = 0, QWidget* parent = nullptr);

  QColor color() const { return color_; }
  double cornerRadius() const { return cornerRadius_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
  double cornerRadius_;
};
