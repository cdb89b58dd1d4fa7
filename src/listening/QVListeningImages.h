#pragma once

#include <QPixmap>
#include <QString>

// The pictures of the listening screens, by name, and those of the app's
// shared set ("global_placeholder").
QPixmap listeningImage(const QString& name);
