#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QString>

// Shared by the drawings of tunora-images.
QImage blankPicture(int width, int height);
bool savePicture(const QImage& image, const QString& folder, const QString& name);
// The app's font, with Noto Sans CJK where the app's own is missing.
QFont appFont(int pixelSize, bool bold = false);
// A line with round caps and joins.
QPen linePen(const QColor& color, double width);

// One line of a tip, centred in its rectangle.
struct TipText {
  QString text;
  QRectF rect;
  int pixelSize;
  QColor color;
};
// A one-time tip: a rounded bubble of `fill` with a pointer, a headline and a
// line under it.
QImage tipPicture(QSize size, const QRectF& bubbleRect, const QPolygonF& pointer, const QColor& fill,
                  const TipText& headline, const TipText& line);

// The marks of the sign-in, profile and user pages.
bool drawSocialPictures(const QString& folder);
// The song page's bar marks and its hint after publishing.
bool drawSongPagePictures(const QString& folder);
// The program's desktop icon in the hicolor sizes, as tunora-SIZE.png.
bool drawAppIcons(const QString& folder);
