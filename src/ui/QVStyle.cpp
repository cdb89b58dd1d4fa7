/*
 * Builds a font at the given pixel size, trying the listed families in order.
 */
#include "ui/QVStyle.h"

QFont QVStyle::font(int pixelSize) {
  QFont font;
  font.setFamilies({QStringLiteral("FZLTHJW--GB1-0"), QStringLiteral("Noto Sans CJK SC")});
  font.setPixelSize(pixelSize);
  return font;
}
