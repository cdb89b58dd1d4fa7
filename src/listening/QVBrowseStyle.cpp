#include "listening/QVBrowseStyle.h"

#include "ui/QVStyle.h"

#include <QLabel>

QLabel* QVBrowseStyle::makeLabel(QWidget* parent, int pointSize, const QColor& color) {
  auto* label = new QLabel(parent);
  label->setFont(QVStyle::font(pointSize));
  label->setAttribute(Qt::WA_TranslucentBackground);
  // Under a scroll view's Base background role a label would draw with the
  // Text role, not in this colour.
  label->setForegroundRole(QPalette::WindowText);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}
