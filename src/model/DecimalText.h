#pragma once

#include <QString>

enum class DecimalNotation {
  // Never in exponent form: 750, 562.5, 1702540800.25.
  Plain,
  // Exponent form where it is the shorter text: 12, 1.5, 1e+21.
  Shortest,
};

// The shortest text that reads back as the same double, in the given notation.
QString shortestDecimalText(double value, DecimalNotation notation = DecimalNotation::Plain);
