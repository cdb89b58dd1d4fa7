#include "server/SeedPictures.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace server {
namespace {

QFont seedFont(int pixelSize, bool bold) {
  QFont font;
  font.setFamilies({QStringLiteral("Noto Sans CJK SC")});
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

QByteArray jpeg(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 88);
  return bytes;
}

}  // namespace

QByteArray drawCover(const QString& title, const QString& subtitle, int hue, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient background(0, 0, width, height);
  background.setColorAt(0, QColor::fromHsv(hue % 360, 150, 235));
  background.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 200, 120));
  painter.fillRect(image.rect(), background);
  // A few soft rings, so covers of one colour still differ.
  painter.setPen(QPen(QColor(255, 255, 255, 50), width / 60.0));
  for (int i = 1; i <= 3; ++i) {
    const double radius = width * (0.18 + 0.14 * i);
    painter.drawEllipse(QPointF(width * 0.8, height * 0.2), radius, radius);
  }
  painter.setPen(Qt::white);
  const int titleSize = std::max(18, std::min(width / int(title.size() + 1), height / 5));
  painter.setFont(seedFont(titleSize, true));
  const QRect titleArea(width / 12, height / 2 - titleSize, width - width / 6, titleSize * 2);
  painter.drawText(titleArea, Qt::AlignCenter | Qt::TextWordWrap, title);
  if (!subtitle.isEmpty()) {
    painter.setFont(seedFont(std::max(14, titleSize / 3), false));
    painter.setPen(QColor(255, 255, 255, 220));
    painter.drawText(QRect(0, titleArea.bottom() + titleSize / 4, width, titleSize),
                     Qt::AlignHCenter | Qt::AlignTop, subtitle);
  }
  painter.end();
  return jpeg(image);
}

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
