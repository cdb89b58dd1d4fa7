// The song page's marks: the vote, share and more buttons of the info bar,
// the bullet switch in the navigation bar, and the hint laid over a song just
// published.

#include "Drawing.h"

#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kGrey(85, 85, 85);
const QColor kAccent(0, 213, 250);

QPainterPath heartPath() {
  QPainterPath heart;
  heart.moveTo(9, 16);
  heart.cubicTo(3, 11.5, 1, 8.5, 1, 5.8);
  heart.cubicTo(1, 3, 3.2, 1.5, 5.2, 1.5);
  heart.cubicTo(7, 1.5, 8.3, 2.6, 9, 4);
  heart.cubicTo(9.7, 2.6, 11, 1.5, 12.8, 1.5);
  heart.cubicTo(14.8, 1.5, 17, 3, 17, 5.8);
  heart.cubicTo(17, 8.5, 15, 11.5, 9, 16);
  return heart;
}

// An outlined heart, or a filled one once voted.
QImage like(bool voted) {
  QImage image = blankPicture(18, 18);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(linePen(voted ? kAccent : kGrey, 1.5));
  painter.setBrush(voted ? QBrush(kAccent) : QBrush(Qt::NoBrush));
  painter.drawPath(heartPath());
  return image;
}

// A box with an arrow leaving it upwards.
QImage share() {
  QImage image = blankPicture(18, 18);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(linePen(kGrey, 1.5));
  painter.drawPolyline(QPolygonF({QPointF(6, 7), QPointF(2.5, 7), QPointF(2.5, 16.5), QPointF(15.5, 16.5),
                                  QPointF(15.5, 7), QPointF(12, 7)}));
  painter.drawLine(QPointF(9, 1.5), QPointF(9, 11.5));
  painter.drawPolyline(QPolygonF({QPointF(5.5, 5), QPointF(9, 1.5), QPointF(12.5, 5)}));
  return image;
}

// Three dots.
QImage more() {
  QImage image = blankPicture(18, 18);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kGrey);
  for (const double x : {3.0, 9.0, 15.0}) painter.drawEllipse(QPointF(x, 9), 1.7, 1.7);
  return image;
}

// The bar button of bullet comments: a speech bubble with text lines while
// they show (tapping closes them), crossed out while they are off.
QImage bulletSwitch(bool showing) {
  QImage image = blankPicture(22, 22);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(linePen(Qt::white, 1.5));
  QPainterPath bubble;
  bubble.addRoundedRect(QRectF(2, 3, 18, 13), 3, 3);
  QPolygonF tail;
  tail << QPointF(6, 15.5) << QPointF(6, 20) << QPointF(10.5, 15.5);
  bubble.addPolygon(tail);
  painter.drawPath(bubble.simplified());
  if (showing) {
    painter.drawLine(QPointF(6, 7.5), QPointF(16, 7.5));
    painter.drawLine(QPointF(6, 11.5), QPointF(13, 11.5));
  } else {
    painter.drawLine(QPointF(3, 19), QPointF(19, 1.5));
  }
  return image;
}

// A bubble pointing down at the share button of the bar below the player.
QImage publishedTip() {
  QPolygonF pointer;
  pointer << QPointF(9, 59) << QPointF(27, 59) << QPointF(18, 72);
  return tipPicture({177, 82}, QRectF(1, 4, 175, 56), pointer, QColor(0, 0, 0, 200),
                    {QStringLiteral("发布成功！"), QRectF(8, 8, 161, 24), 14, Qt::white},
                    {QStringLiteral("分享给好友，一起来听"), QRectF(8, 32, 161, 22), 12, kAccent});
}

}  // namespace

bool drawSongPagePictures(const QString& folder) {
  bool ok = true;
  ok &= savePicture(like(false), folder, QStringLiteral("song_icon_like_normal"));
  ok &= savePicture(like(true), folder, QStringLiteral("song_icon_like_selected"));
  ok &= savePicture(share(), folder, QStringLiteral("song_icon_share"));
  ok &= savePicture(more(), folder, QStringLiteral("song_icon_more"));
  ok &= savePicture(publishedTip(), folder, QStringLiteral("song_tip"));
  ok &= savePicture(bulletSwitch(true), folder, QStringLiteral("song_icon_bullet_close"));
  ok &= savePicture(bulletSwitch(false), folder, QStringLiteral("song_icon_bullet_open"));
  return ok;
}
