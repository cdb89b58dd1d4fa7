#pragma once

#include "model/QVFileModel.h"

#include <QSizeF>
#include <QString>

#include <memory>

// Thumbnail addresses of stored pictures, made by the storage service's
// image processing ("imageMogr2") for the pixel size a view needs.
class QVQiniuImageUrlHelper {
 public:
  // The URL text of `file` for a view of `size` points on the main screen.
  static QString urlOfImage(const std::shared_ptr<QVFileModel>& file, QSizeF size);
  // The same for a screen of the given scale (pixels per point).
  static QString urlOfImage(const std::shared_ptr<QVFileModel>& file, QSizeF size, double screenScale);

  // `text` with the characters a URL cannot hold percent-escaped (UTF-8);
  // reserved characters and existing escapes are kept.
  static QString escapedForUrl(const QString& text);
};
