#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace platform::ui {

// The most pixels a picture may have: what the service accepts. A larger
// one is no picture of ours and is refused before it is decoded.
inline constexpr qint64 kMaxPicturePixels = 4096LL * 4096;
// The box a picture for a view of unknown size is fitted into: more than a
// phone-sized window shows.
inline constexpr int kUnknownShownEdge = 2048;

struct DecodedPicture {
  QImage image;   // null on failure
  QString error;  // why, on failure
};

// Decodes a picture no larger than it is shown: just covering
// `shownPixels` (a view's size in device pixels, the way an aspect-filled
// view needs it), or within kUnknownShownEdge on each side when that is
// empty. The size is read from the header first, so an oversized picture
// costs nothing, and a picture larger than it is shown is scaled while it
// is read where its format allows (JPEG, PNG), never held at full size.
DecodedPicture decodePicture(const QByteArray& data, QSize shownPixels);

}  // namespace platform::ui
