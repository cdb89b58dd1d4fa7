#pragma once

#include <QColor>

class QLabel;
class QWidget;

// Colours and sizes shared by the song grids, the page headers and the
// browse pages.
namespace QVBrowseStyle {

inline const QColor kDarkGrayText(85, 85, 85);
inline const QColor kLightGrayText(170, 170, 170);
// The strips and panels laid over header pictures.
inline const QColor kShadeColor(0, 0, 0, 51);
// The create bar along the bottom of a page.
inline constexpr int kBottomBarHeight = 49;
inline constexpr int kTabStripHeight = 44;
// Insets and gaps of every song grid.
inline constexpr double kGridSpacing = 12;

// A label in the app's font at `pointSize`, in `color`, on a clear background.
QLabel* makeLabel(QWidget* parent, int pointSize, const QColor& color);

}  // namespace QVBrowseStyle
