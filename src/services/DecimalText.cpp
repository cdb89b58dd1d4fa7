/*
 * std::to_chars in fixed form without a precision gives the shortest digits that read back
 * exactly, with no exponent.
 */
#include "services/DecimalText.h"

#include <charconv>

QString shortestDecimalText(double value) {
  char text[400];  // room for the longest fixed-form double
  const auto result = std::to_chars(std::begin(text), std::end(text), value, std::chars_format::fixed);
  return QString::fromLatin1(text, static_cast<qsizetype>(result.ptr - text));
}
