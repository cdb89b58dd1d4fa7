/*
 * Reads only the header to learn the size, refuses empty or oversized images, then sets a scaled
 * size on the reader so the image is decoded at the smallest size that still covers the view.
 */
#include "platform/ui/PictureDecoding.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

// The size to decode `source` at for `shown`; never larger than the source.
QSize decodedSize(QSize source, QSize shown) {
  const double widthScale = static_cast<double>(shown.width()) / source.width();
  const double heightScale = static_cast<double>(shown.height()) / source.height();
  // Covering the view in both directions; fitting the box when unknown.
  const double scale = shown.isEmpty() ? std::min(static_cast<double>(kUnknownShownEdge) / source.width(),
                                                  static_cast<double>(kUnknownShownEdge) / source.height())
                                       : std::max(widthScale, heightScale);
  // There is no upscaling. A 1000x800 source shown at 200x100 scales by max(0.2, 0.125) = 0.2 to
  // 200x160, while a view larger than the source keeps the source size.
  if (scale >= 1) return source;
  // ceil keeps the result from falling just short of the view, and the floor of 1 keeps an extreme
  // aspect from reaching zero pixels.
  return {std::max(1, static_cast<int>(std::ceil(source.width() * scale))),
          std::max(1, static_cast<int>(std::ceil(source.height() * scale)))};
}

}  // namespace

DecodedPicture decodePicture(const QByteArray& data, QSize shownPixels) {
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize source = reader.size();
  if (!source.isValid() || source.isEmpty()) return {{}, QStringLiteral("not an image")};
  // The product is taken in 64 bits so large header dimensions cannot overflow int.
  if (static_cast<qint64>(source.width()) * source.height() > kMaxPicturePixels) {
    return {{}, QStringLiteral("picture too large: %1x%2 pixels").arg(source.width()).arg(source.height())};
  }
  const QSize size = decodedSize(source, shownPixels);
  // A scaled size is set only when it differs, so a picture shown at or above its own size is read
  // as it is.
  if (size != source) reader.setScaledSize(size);
  QImage image = reader.read();
  if (image.isNull()) return {{}, reader.errorString()};
  return {std::move(image), {}};
}

}  // namespace platform::ui
