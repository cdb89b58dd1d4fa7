// Headers that most translation units include, compiled once per target.
// A Qt group is taken only where the target sees that module's own include
// folder, so a target never gets headers of a module it does not use.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#if __has_include(<QObject>)
#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#endif

#if __has_include(<QPainter>)
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#endif

#if __has_include(<QWidget>)
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QWidget>
#endif

#if __has_include(<QTest>)
#include <QTest>
#endif
