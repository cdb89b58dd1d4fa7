/*
 * Formats a double with std::to_chars; both its fixed form and its default form give the shortest
 * text that reads back to the same value.
 */
#include "model/DecimalText.h"

#include <charconv>
#include <iterator>

QString shortestDecimalText(double value, DecimalNotation notation) {
  char text[400];  // room for the longest plain-form double
  const auto result = notation == DecimalNotation::Plain
                          ? std::to_chars(std::begin(text), std::end(text), value, std::chars_format::fixed)
                          : std::to_chars(std::begin(text), std::end(text), value);
  return QString::fromLatin1(text, static_cast<qsizetype>(result.ptr - text));
}
