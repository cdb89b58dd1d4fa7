/*
 * Draws seed pictures with Qt and encodes them as JPEG. Covers get a two-colour gradient, three
 * faint rings and a centred title block; avatars get the name's first character on a disc.
 * layOutTitle tries font sizes from 120 down to 16 pixels in steps of 2. At each size it tries the
 * title on one line, then a two-line split from twoLines, and keeps the first size whose block
 * fits. paintCover turns a TitleBand into pixels and centres that block inside it.
 */
#include "server/SeedPictures.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

#include <optional>

namespace server {
namespace {

// These bounds set the font search range in layOutTitle; 16 is the last size tried and the size
// used when nothing fits.
constexpr int kLargestTitle = 120;
constexpr int kSmallestTitle = 16;

QFont seedFont(int pixelSize, bool bold) {
  QFont font;
  font.setFamilies({QStringLiteral("Noto Sans CJK SC")});
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

// The image is encoded at quality 88 into an in-memory buffer.
QByteArray jpeg(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 88);
  return bytes;
}

// This returns 0 for an empty list.
int widestLine(const QStringList& lines, const QFontMetrics& metrics) {
  int widest = 0;
  for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
  return widest;
}

// `title` in two lines of at least two characters each: after punctuation
// when a break there fits, otherwise where the longer line is shortest.
std::optional<QStringList> twoLines(const QString& title, const QFontMetrics& metrics, int width) {
  // `evenest` keeps the fitting split whose wider line is narrowest; `afterPunctuation` keeps the
  // first fitting split that ends its first line on punctuation.
  std::optional<QStringList> evenest;
  std::optional<QStringList> afterPunctuation;
  // Cuts run from 2 to size−2, so each line keeps at least two characters. A 5-character title
  // tries only cuts 2 and 3, and a title under 4 characters gets no split at all.
  for (qsizetype cut = 2; cut + 2 <= title.size(); ++cut) {
    const QStringList lines = {title.left(cut), title.mid(cut)};
    const int widest = widestLine(lines, metrics);
    if (widest > width) continue;
    if (title.at(cut - 1).isPunct() && !afterPunctuation) afterPunctuation = lines;
    // The strict < keeps the earliest of equally even splits.
    if (!evenest || widest < widestLine(*evenest, metrics)) evenest = lines;
  }
  return afterPunctuation ? afterPunctuation : evenest;
}

}  // namespace

TitleLayout layOutTitle(const QString& title, const QString& subtitle, int width, int height) {
  TitleLayout layout;
  for (int size = kLargestTitle; size >= kSmallestTitle; size -= 2) {
    layout.titleFont = seedFont(size, true);
    // The subtitle is a third of the title size but never below 14. For example, size 60 gives 20
    // and size 30 gives 14.
    layout.subtitleFont = seedFont(std::max(14, size / 3), false);
    const QFontMetrics titleMetrics(layout.titleFont);
    const QFontMetrics subtitleMetrics(layout.subtitleFont);
    // The size/4 gap above the subtitle is the same gap paintCover leaves (pixelSize()/4), so the
    // measured and drawn heights agree.
    const int subtitleHeight = subtitle.isEmpty() ? 0 : size / 4 + subtitleMetrics.height();
    // A subtitle too wide at this size forces a smaller size even if the title would fit.
    if (subtitleMetrics.horizontalAdvance(subtitle) > width) continue;
    std::optional<QStringList> lines;
    if (titleMetrics.horizontalAdvance(title) <= width) {
      lines = QStringList{title};
    } else {
      lines = twoLines(title, titleMetrics, width);
    }
    if (!lines) continue;
    layout.lines = *lines;
    layout.height = int(lines->size()) * titleMetrics.height() + subtitleHeight;
    if (layout.height <= height) return layout;
  }
  // Too long for any size: the smallest size, on one line.
  layout.lines = QStringList{title};
  // The fonts left here are those of size 16, the last size tried. The height counts only one
  // title line, not the subtitle.
  layout.height = QFontMetrics(layout.titleFont).height();
  return layout;
}

QImage paintCover(const QString& title, const QString& subtitle, int hue, int width, int height,
                  TitleBand band) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient background(0, 0, width, height);
  // The hue is taken modulo 360, so callers may pass growing values such as t*37.
  background.setColorAt(0, QColor::fromHsv(hue % 360, 150, 235));
  background.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 200, 120));
  painter.fillRect(image.rect(), background);
  // A few soft rings, so covers of one colour still differ.
  painter.setPen(QPen(QColor(255, 255, 255, 50), width / 60.0));
  // The rings are centred 80% across and 20% down, with radii of 0.32, 0.46 and 0.60 of the width.
  for (int i = 1; i <= 3; ++i) {
    const double radius = width * (0.18 + 0.14 * i);
    painter.drawEllipse(QPointF(width * 0.8, height * 0.2), radius, radius);
  }

  // For kWholePicture on a 600-pixel cover, the band starts about 60 pixels down and is about 408
  // pixels tall.
  const int bandTop = int(band.top * height);
  const int bandHeight = int((band.bottom - band.top) * height);
  // The title may use five sixths of the width, leaving a twelfth on each side.
  const TitleLayout layout = layOutTitle(title, subtitle, width - width / 6, bandHeight);
  // The block is centred in the band; a fallback layout taller than the band starts above it.
  int y = bandTop + (bandHeight - layout.height) / 2;
  painter.setPen(Qt::white);
  painter.setFont(layout.titleFont);
  const int lineHeight = QFontMetrics(layout.titleFont).height();
  for (const QString& line : layout.lines) {
    painter.drawText(QRect(0, y, width, lineHeight), Qt::AlignHCenter | Qt::AlignTop, line);
    y += lineHeight;
  }
  if (!subtitle.isEmpty()) {
    painter.setFont(layout.subtitleFont);
    painter.setPen(QColor(255, 255, 255, 220));
    // This gap matches the subtitleHeight measured in layOutTitle.
    y += layout.titleFont.pixelSize() / 4;
    painter.drawText(QRect(0, y, width, QFontMetrics(layout.subtitleFont).height()),
                     Qt::AlignHCenter | Qt::AlignTop, subtitle);
  }
  painter.end();
  return image;
}

QByteArray drawCover(const QString& title, const QString& subtitle, int hue, int width, int height,
                     TitleBand band) {
  return jpeg(paintCover(title, subtitle, hue, width, height, band));
}

// The background uses the opposite hue in a pale tone, and the disc is inset 8% on each side. The
// letter is 120 pixels tall on a 300-pixel square.
QByteArray drawAvatar(const QString& name, int hue) {
  constexpr int kSize = 300;
  QImage image(kSize, kSize, QImage::Format_RGB32);
  image.fill(QColor::fromHsv((hue + 180) % 360, 40, 245));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromHsv(hue % 360, 170, 210));
  painter.drawEllipse(QRectF(kSize * 0.08, kSize * 0.08, kSize * 0.84, kSize * 0.84));
  painter.setPen(Qt::white);
  painter.setFont(seedFont(kSize * 2 / 5, true));
  painter.drawText(image.rect(), Qt::AlignCenter, name.left(1));
  painter.end();
  return jpeg(image);
}

}  // namespace server
