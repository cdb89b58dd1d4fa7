#include "Drawing.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <array>

namespace {

// The program's icon at one size: a rounded tile in the app's accent colours
// with a note and a sound wave, drawn in a 256-unit box and scaled, so every
// size is drawn afresh rather than shrunk from a bitmap.
QImage appIcon(int side) {
  QImage image = blankPicture(side, side);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(side / 256.0, side / 256.0);

  QLinearGradient tile(0, 0, 256, 256);
  tile.setColorAt(0, QColor(0, 213, 250));
  tile.setColorAt(1, QColor(0x1A, 0x1B, 0x1F));
  painter.setPen(Qt::NoPen);
  painter.setBrush(tile);
  painter.drawRoundedRect(QRectF(8, 8, 240, 240), 52, 52);

  painter.setBrush(Qt::white);
  painter.drawEllipse(QPointF(84, 176), 34, 26);
  painter.drawRect(QRectF(104, 56, 14, 122));
  QPainterPath flag;
  flag.moveTo(118, 56);
  flag.cubicTo(152, 64, 164, 84, 156, 116);
  flag.cubicTo(150, 96, 138, 90, 118, 88);
  painter.drawPath(flag);

  painter.setBrush(Qt::NoBrush);
  painter.setPen(linePen(QColor(255, 255, 255, 210), 12));
  painter.drawArc(QRectF(140, 122, 50, 66), -55 * 16, 110 * 16);
  painter.drawArc(QRectF(126, 100, 84, 110), -50 * 16, 100 * 16);
  return image;
}

}  // namespace

bool drawAppIcons(const QString& folder) {
  // The sizes of the desktop's hicolor icon theme that menus and docks ask for.
  constexpr std::array<int, 7> kSides = {16, 24, 32, 48, 64, 128, 256};
  bool ok = true;
  for (const int side : kSides)
    ok &= savePicture(appIcon(side), folder, QStringLiteral("tunora-%1").arg(side));
  return ok;
}
