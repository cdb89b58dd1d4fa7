#pragma once

#include <QStringView>
#include <QtGlobal>

// Lenient reading of numbers from text, as the model mapping and the lyric
// text need it: leading white space is skipped, the longest numeric prefix
// counts, and text without one reads as 0. Never fails.

// A signed decimal integer; saturates at the 64-bit limits on overflow.
qint64 longLongValue(QStringView text);

// longLongValue reinterpreted as unsigned ("-1" gives 2^64 - 1).
quint64 unsignedLongLongValue(QStringView text);

// A decimal number with optional fraction and exponent ("1.5", ".5", "2e3").
double doubleValue(QStringView text);
