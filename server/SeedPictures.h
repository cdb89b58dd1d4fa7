#pragma once

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>

namespace server {

// The part of a picture that a title may use, from `top` to `bottom` as
// fractions of the picture's height: screens lay their own texts and bars
// over the rest.
struct TitleBand {
  double top;
  double bottom;
};

// Square covers and portraits: song grids lay the play count over the
// bottom left corner.
inline constexpr TitleBand kWholePicture{0.1, 0.78};
// Home banners: the navigation bar lies over their top quarter and the page
// dots over their bottom edge.
inline constexpr TitleBand kBannerBand{0.3, 0.88};
// Event pictures: the navigation bar lies over the top, the event's
// description, its button and its count strip over the lower half.
inline constexpr TitleBand kEventBand{0.16, 0.46};

// How a title and its subtitle are drawn: the title's lines (one, or two of
// at least two characters each, so no character is left alone on a line),
// the fonts, and the height of the whole block.
struct TitleLayout {
  QFont titleFont;
  QStringList lines;
  QFont subtitleFont;
  int height = 0;
};

// The largest layout in which every line fits `width` and the block fits
// `height`.
TitleLayout layOutTitle(const QString& title, const QString& subtitle, int width, int height);

// A title in Chinese, with a smaller subtitle below it, on a coloured
// background; `hue` (0-359) sets the colours.
QImage paintCover(const QString& title, const QString& subtitle, int hue, int width, int height,
                  TitleBand band = kWholePicture);
// The same as JPEG.
QByteArray drawCover(const QString& title, const QString& subtitle, int hue, int width, int height,
                     TitleBand band = kWholePicture);
// A round-faced avatar: the first character of the name on a coloured disc.
QByteArray drawAvatar(const QString& name, int hue);

}  // namespace server
