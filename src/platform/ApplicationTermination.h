#pragma once

#include <QString>

namespace platform {

// Posted on the main thread when the app is about to end: its window closed,
// a termination signal, or the desktop session asking it to keep its data
// before the user logs out. A screen holding typing that it has not saved yet
// saves it here, as its own timer would have.
inline const QString kApplicationWillTerminateNotification =
    QStringLiteral("ApplicationWillTerminateNotification");

}  // namespace platform
