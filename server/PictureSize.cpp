#include "server/PictureSize.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

namespace server {

std::optional<PictureSize> declaredPictureSize(std::string_view data) {
  const QByteArray bytes = QByteArray::fromRawData(data.data(), static_cast<qsizetype>(data.size()));
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Reads the header alone: the image handlers answer the size from it.
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return std::nullopt;
  return PictureSize{size.width(), size.height()};
}

}  // namespace server
