#pragma once

#include <QString>

#include <functional>

// Asks whether to download over mobile data: an alert with "继续" and
// "取消" from the root screen of the key window (from the screen on top
// when the root already presents one). Main thread only; without a key
// window nothing is shown.
void presentDownloadAlert(const QString& title, std::function<void()> onContinue,
                          std::function<void()> onCancel);

// "<prefix>（%.1lfM），是否继续？" with `bytes` in mebibytes, worked out in
// single precision.
QString downloadAlertTitle(const QString& prefix, qint64 bytes);
