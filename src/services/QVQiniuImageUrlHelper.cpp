/*
 * Builds picture addresses for the storage service's image processing. A GIF goes out as its
 * escaped address, unchanged otherwise. Other pictures ask for a resize to the view's pixel size,
 * escaped, unless a side is zero or too large.
 */
#include "services/QVQiniuImageUrlHelper.h"

#include "model/DecimalText.h"

#include <QGuiApplication>

namespace {

// Beyond this many pixels a side the service makes no thumbnail.
constexpr double kLargestThumbnailSide = 10000;

}  // namespace

QString QVQiniuImageUrlHelper::escapedForUrl(const QString& text) {
  static const QByteArray kept = QByteArrayLiteral("-._~:/?#[]@!$&'()*+,;=%");
  QByteArray escaped;
  // Each UTF-8 byte is judged alone, so "é" becomes "%C3%A9" and a space becomes "%20". '%' is
  // kept, so text that is already escaped passes unchanged.
  for (const char c : text.toUtf8()) {
    const bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (letterOrDigit || kept.contains(c)) {
      escaped += c;
    } else {
      escaped += '%' + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0').toUpper();
    }
  }
  return QString::fromLatin1(escaped);
}

QString QVQiniuImageUrlHelper::urlOfImage(const std::shared_ptr<QVFileModel>& file, QSizeF size) {
  return urlOfImage(file, size, qGuiApp->devicePixelRatio());
}

QString QVQiniuImageUrlHelper::urlOfImage(const std::shared_ptr<QVFileModel>& file, QSizeF size,
                                          double screenScale) {
  // A file without an address has no picture to show; the caller shows its
  // placeholder.
  if (!file || !file->url) return {};
  const QString& url = *file->url;
  if (file->isGif) return escapedForUrl(url);

  // Points become pixels: a 100×50 view at scale 2 asks for 200×100, giving
  // "…/thumbnail/!200x100r/format/jpg".
  const double width = size.width() * screenScale;
  const double height = size.height() * screenScale;
  // A zero side, or a side above 10000 pixels, gets no thumbnail step, only orientation and
  // format.
  if (width > kLargestThumbnailSide || height > kLargestThumbnailSide || size.width() == 0 ||
      size.height() == 0) {
    return url + QStringLiteral("?imageMogr2/auto-orient/format/jpg");
  }
  return escapedForUrl(QStringLiteral("%1?imageMogr2/auto-orient/thumbnail/!%2x%3r/format/jpg")
                           .arg(url, shortestDecimalText(width), shortestDecimalText(height)));
}
