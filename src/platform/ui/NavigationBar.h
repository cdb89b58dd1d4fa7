#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace platform::ui {

// The bar across the top of a navigation stack: the status-bar strip and the
// 44-point bar below it, drawn in the bar tint or, once one is set, in the
// background overlay colour (which may be see-through), with the top screen's
// navigation item strip on it.
class NavigationBar : public QWidget {
  Q_OBJECT
 public:
  enum class Style { Default, Black };

  struct Appearance {
    QColor barTintColor = QColor(247, 247, 247);
    Style style = Style::Default;
  };
  // What every bar made from now on starts with.
  static void setDefaultAppearance(const Appearance& appearance);
  static Appearance defaultAppearance();

  explicit NavigationBar(QWidget* parent = nullptr);

  QColor barTintColor() const { return barTintColor_; }
  void setBarTintColor(const QColor& color);
  Style style() const { return style_; }
  void setStyle(Style style);

  // A colour, with alpha, laid behind the items in place of the bar tint.
  void setBackgroundOverlayColor(const QColor& color);
  QColor backgroundOverlayColor() const { return overlayColor_; }
  bool hasBackgroundOverlay() const { return overlayColor_.isValid(); }

  // The hairline along the bottom of the bar.
  void setShadowLineVisible(bool visible);
  bool isShadowLineVisible() const { return shadowLineVisible_; }

  // The 44-point area that holds the navigation item strip.
  QWidget* itemArea() const { return itemArea_; }
  void showItemStrip(QWidget* strip);
  QWidget* shownItemStrip() const { return shownStrip_; }

  // Colour for texts drawn on the bar in its style.
  QColor foregroundColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* itemArea_;
  QPointer<QWidget> shownStrip_;
  QColor barTintColor_;
  QColor overlayColor_;
  Style style_;
  bool shadowLineVisible_ = true;
};

}  // namespace platform::ui
