#pragma once

#include <QMargins>
#include <QPixmap>
#include <QPushButton>

// A navigation-bar button that sits closer to its screen edge than a plain
// bar item: its alignment insets shift it 22 points toward the edge, or 11
// for a button that mixes text and image.
class NavigationIOS7BarButton : public QPushButton {
  Q_OBJECT
 public:
  NavigationIOS7BarButton(const QRect& frame, bool isLeftButton, bool isMix, QWidget* parent = nullptr);

  bool isLeftButton() const { return isLeftButton_; }
  bool isMix() const { return isMix_; }
  // Top and bottom 0; the edge-side value is the shift toward the edge.
  QMargins alignmentRectInsets() const;
  int edgeShift() const;

  void setImages(const QPixmap& normal, const QPixmap& highlighted);
  void setTitle(const QString& title, const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool isLeftButton_;
  bool isMix_;
  QPixmap normalImage_;
  QPixmap highlightedImage_;
  QColor titleColor_;
};
