#pragma once

// Image files for tests that serve or load pictures.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

namespace tunora::test {

// The bytes of a PNG file of `size` filled with one colour.
inline QByteArray pngOf(QSize size, const QColor& colour) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A small PNG or JPEG ("PNG", "JPG") whose header declares `claimed` as its
// size: what a reader that trusts the header before decoding sees.
inline QByteArray pictureClaiming(const char* format, QSize claimed) {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::green);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  const auto putBigEndian16 = [&bytes](qsizetype at, int value) {
    bytes[at] = static_cast<char>(value >> 8);
    bytes[at + 1] = static_cast<char>(value);
  };
  if (QByteArray(format) == "PNG") {
    // The IHDR chunk: width and height at 16 and 20, its CRC-32 at 29.
    putBigEndian16(16, claimed.width() >> 16);
    putBigEndian16(18, claimed.width());
    putBigEndian16(20, claimed.height() >> 16);
    putBigEndian16(22, claimed.height());
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = 12; i < 29; ++i) {
      crc ^= static_cast<quint8>(bytes[i]);
      for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    putBigEndian16(29, static_cast<int>(crc >> 16));
    putBigEndian16(31, static_cast<int>(crc));
  } else {
    // The start-of-frame segment: height, then width, after its length and precision.
    const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    putBigEndian16(frame + 5, claimed.height());
    putBigEndian16(frame + 7, claimed.width());
  }
  return bytes;
}

}  // namespace tunora::test
