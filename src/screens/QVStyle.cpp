/*
 * Builds the app's font from a family list with a fallback, and recolours a widget's text through
 * its palette, leaving its other palette colours as they were.
 */
#include "screens/QVStyle.h"

#include <QPalette>
#include <QWidget>

QFont QVStyle::font(int pixelSize) {
  QFont font;
  font.setFamilies({QStringLiteral("FZLTHJW--GB1-0"), QStringLiteral("Noto Sans CJK SC")});
  font.setPixelSize(pixelSize);
  return font;
}

void QVStyle::setTextColor(QWidget* label, const QColor& color) {
  label->setForegroundRole(QPalette::WindowText);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
}
