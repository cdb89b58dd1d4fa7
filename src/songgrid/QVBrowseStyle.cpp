/*
 * Builds labels in the app font and a given colour on a clear background, owned by parent.
 */
#include "songgrid/QVBrowseStyle.h"

#include "screens/QVStyle.h"

#include <QLabel>

QLabel* QVBrowseStyle::makeLabel(QWidget* parent, int pointSize, const QColor& color) {
  auto* label = new QLabel(parent);
  label->setFont(QVStyle::font(pointSize));
  label->setAttribute(Qt::WA_TranslucentBackground);
  QVStyle::setTextColor(label, color);
  return label;
}
