#include "listening/QVBrowseStyle.h"

#include "ui/QVStyle.h"

#include <QLabel>

QLabel* QVBrowseStyle::makeLabel(QWidget* parent, int pointSize, const QColor& color) {
  auto* label = new QLabel(parent);
  label->setFont(QVStyle::font(pointSize));
  label->setAttribute(Qt::WA_TranslucentBackground);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}
