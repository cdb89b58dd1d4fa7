/*
 * Builds the forms' styled widgets with style sheets set on each widget. makeFormRow scopes its
 * rule to the row's object name.
 */
#include "social/QVSocialStyle.h"

#include <QWidget>

namespace QVSocialStyle {

QWidget* makeFormRow(const QString& objectName, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(objectName);
  // Without WA_StyledBackground, a plain QWidget does not paint its style sheet's background.
  row->setAttribute(Qt::WA_StyledBackground);
  // The #name selector keeps the border and radius on the row itself, not on the fields inside it.
  row->setStyleSheet(QStringLiteral("#%1 { background: white; border-radius: 6px; border: 0.5px solid %2; }")
                         .arg(objectName, kLightGrayColor.name()));
  return row;
}

QString formFieldStyle() {
  return QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
      .arg(kDarkGrayColor.name());
}

QWidget* makeSplitLine(const QString& objectName, QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setObjectName(objectName);
  line->setAttribute(Qt::WA_StyledBackground);
  line->setStyleSheet(QStringLiteral("background: %1;").arg(kLightGrayColor.name()));
  return line;
}

}  // namespace QVSocialStyle
