// The sign-in, profile and user pages' marks: simple line drawings.

#include "Drawing.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// The grey of every outline mark here; the two sign pictures take their colour from the caller
// instead.
const QColor kGrey(170, 170, 170);
// Used only as the normal colour of the male sign.
const QColor kAccent(0, 213, 250);

// A 9 by 6 grey triangle pointing down: two corners span the top edge and the tip sits at the
// bottom centre (4.5, 6).
QImage triangle() {
  QImage image = blankPicture(9, 6);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kGrey);
  painter.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(9, 0), QPointF(4.5, 6)}));
  return image;
}

// A shield with a tick.
QImage verifyCode() {
  QImage image = blankPicture(16, 19);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(linePen(kGrey, 1.5));
  QPainterPath shield;
  shield.moveTo(8, 1);
  shield.lineTo(15, 3.5);
  shield.lineTo(15, 9);
  // The two curves mirror each other about x = 8 and meet at the shield's bottom point (8, 18).
  shield.cubicTo(15, 13.5, 11.5, 16.5, 8, 18);
  shield.cubicTo(4.5, 16.5, 1, 13.5, 1, 9);
  shield.lineTo(1, 3.5);
  shield.closeSubpath();
  painter.drawPath(shield);
  // The tick's short arm runs down-right to (7.2, 11.6), then the long arm rises to (11.4, 7).
  painter.drawPolyline(QPolygonF({QPointF(4.8, 9.2), QPointF(7.2, 11.6), QPointF(11.4, 7)}));
  return image;
}

// A camera body with its lens.
QImage photo() {
  QImage image = blankPicture(30, 24);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(linePen(kGrey, 2));
  painter.drawRoundedRect(QRectF(1.5, 6, 27, 16.5), 3, 3);
  // The raised top of the camera, sitting on the body's top edge at y = 6 between x = 9 and x =
  // 21.
  painter.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(11, 2), QPointF(19, 2), QPointF(21, 6)}));
  painter.drawEllipse(QPointF(15, 14), 5, 5);
  return image;
}

// Head and shoulders.
QImage user() {
  QImage image = blankPicture(16, 18);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(linePen(kGrey, 1.5));
  painter.drawEllipse(QPointF(8, 5.5), 4, 4);
  QPainterPath shoulders;
  shoulders.moveTo(1, 17);
  shoulders.cubicTo(1, 12, 4.5, 10.5, 8, 10.5);
  shoulders.cubicTo(11.5, 10.5, 15, 12, 15, 17);
  painter.drawPath(shoulders);
  return image;
}

// The male sign: a circle with an arrow up and to the right.
QImage man(const QColor& color, int side) {
  QImage image = blankPicture(side, side);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // Shapes are laid out in an 18-unit box and multiplied by s: side 18 gives s = 1, side 14 gives
  // s ≈ 0.78 and a pen of 1.8 × 14 / 18 = 1.4.
  const double s = side / 18.0;
  painter.setPen(linePen(color, 1.8 * s));
  painter.drawEllipse(QPointF(7 * s, 11 * s), 5.5 * s, 5.5 * s);
  painter.drawLine(QPointF(11 * s, 7 * s), QPointF(16.5 * s, 1.5 * s));
  // Both arms of the arrowhead are 5.5 units long and meet at the corner (16.5, 1.5) where the
  // shaft ends.
  painter.drawPolyline(
      QPolygonF({QPointF(11 * s, 1.5 * s), QPointF(16.5 * s, 1.5 * s), QPointF(16.5 * s, 7 * s)}));
  return image;
}

// The female sign: a circle over a cross.
QImage woman(const QColor& color, int side) {
  QImage image = blankPicture(side, side);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const double s = side / 18.0;
  painter.setPen(linePen(color, 1.8 * s));
  painter.drawEllipse(QPointF(9 * s, 6.5 * s), 5.2 * s, 5.2 * s);
  // The circle reaches down to y = 6.5 + 5.2 = 11.7, where the stem starts, so the two join
  // without a gap.
  painter.drawLine(QPointF(9 * s, 11.7 * s), QPointF(9 * s, 17 * s));
  painter.drawLine(QPointF(5.5 * s, 14.5 * s), QPointF(12.5 * s, 14.5 * s));
  return image;
}

}  // namespace

// Every picture is tried even after a failure, and ok ends up false if any save fails; each _nor
// and _hig pair differs only in colour, and the user_ pair reuses the same signs at 14 pixels.
bool drawSocialPictures(const QString& folder) {
  bool ok = true;
  ok &= savePicture(triangle(), folder, QStringLiteral("login_icon_country_triangle"));
  ok &= savePicture(verifyCode(), folder, QStringLiteral("login_icon_verify_code"));
  ok &= savePicture(photo(), folder, QStringLiteral("login_icon_photo"));
  ok &= savePicture(user(), folder, QStringLiteral("login_icon_user"));
  ok &= savePicture(man(kAccent, 18), folder, QStringLiteral("login_icon_man_nor"));
  ok &= savePicture(man(Qt::white, 18), folder, QStringLiteral("login_icon_man_hig"));
  ok &= savePicture(woman(QColor(255, 120, 160), 18), folder, QStringLiteral("login_icon_woman_nor"));
  ok &= savePicture(woman(Qt::white, 18), folder, QStringLiteral("login_icon_woman_hig"));
  ok &= savePicture(man(Qt::white, 14), folder, QStringLiteral("user_icon_man"));
  ok &= savePicture(woman(Qt::white, 14), folder, QStringLiteral("user_icon_woman"));
  return ok;
}
