#pragma once

#include <QString>

// The shortest plain decimal text that reads back as the same number, never
// in exponent form: 750, 562.5, 1702540800.25.
QString shortestDecimalText(double value);
