#pragma once

#include <QColor>
#include <QString>

class QWidget;

// The greys and the rounded white rows of the sign-in and profile forms.
namespace QVSocialStyle {

inline const QColor kLightGrayColor(170, 170, 170);
inline const QColor kGrayColor(128, 128, 128);
inline const QColor kDarkGrayColor(85, 85, 85);

// A white row with corner radius 6 and a light-grey border 0.5 wide.
QWidget* makeFormRow(const QString& objectName, QWidget* parent);
// Dark-grey text on the row's white, with no background of its own.
QString formFieldStyle();
// A light-grey line.
QWidget* makeSplitLine(const QString& objectName, QWidget* parent);

}  // namespace QVSocialStyle
