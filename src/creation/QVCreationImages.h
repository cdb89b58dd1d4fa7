#pragma once

#include <QPixmap>
#include <QString>

// The pictures of the creation screens, by name ("tune_tip"); a null pixmap
// when there is no such picture.
QPixmap creationImage(const QString& name);
