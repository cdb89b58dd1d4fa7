#pragma once

#include <QByteArray>
#include <QString>

namespace server {

// Pictures the seed draws: a title in Chinese on a coloured background,
// as JPEG. `hue` (0-359) sets the colours.
QByteArray drawCover(const QString& title, const QString& subtitle, int hue, int width, int height);
// A round-faced avatar: the first character of the name on a coloured disc.
QByteArray drawAvatar(const QString& name, int hue);

}  // namespace server
