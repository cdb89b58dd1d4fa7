#pragma once

#include <QColor>
#include <QFont>

class QWidget;

// The app's look in one place: its colours and its font.
namespace QVStyle {

// Bars and the table screens' bar overlay.
inline const QColor kNavigationBarColor(0x1A, 0x1B, 0x1F);
inline const QColor kScreenBackgroundColor(235, 241, 241);
// Links, counts, the selected tab, the preview slider.
inline const QColor kAccentColor(0, 213, 250);
// The phone's named greys (two thirds, a half and a third white).
inline const QColor kLightGrayColor(170, 170, 170);
inline const QColor kGrayColor(128, 128, 128);
inline const QColor kDarkGrayColor(85, 85, 85);

// The app's font at `pixelSize` points; Noto Sans CJK SC stands in when the
// app's own family is not installed, so Chinese always renders.
QFont font(int pixelSize);

// Draws the text of `label` in `color` wherever it lies: under a scroll view's
// Base background role a label would otherwise draw in the Text colour.
void setTextColor(QWidget* label, const QColor& color);

}  // namespace QVStyle
