/*
 * Reads numbers leniently from the start of text. White space is skipped, one sign is taken, and
 * the longest run of digits counts; text with no digits reads as 0. longLongValue builds the
 * integer itself and clamps on overflow, and unsignedLongLongValue reinterprets that result bit
 * for bit. doubleValue only measures the numeric prefix by hand, then copies it to ASCII and hands
 * it to std::from_chars. When from_chars rejects the value as out of range, it falls back to
 * strtod_l in the C locale.
 */
#include "model/QVNumberText.h"

#include <QVarLengthArray>

#include <charconv>
#include <cstdlib>
#include <limits>

#include <locale.h>

namespace {

qsizetype skipSpaces(QStringView text) {
  qsizetype index = 0;
  while (index < text.size() && text[index].isSpace()) ++index;
  return index;
}

bool isDigit(QStringView text, qsizetype index) {
  return index < text.size() && text[index] >= u'0' && text[index] <= u'9';
}

bool isSign(QStringView text, qsizetype index) {
  return index < text.size() && (text[index] == u'+' || text[index] == u'-');
}

qsizetype skipDigits(QStringView text, qsizetype index) {
  while (isDigit(text, index)) ++index;
  return index;
}

// The locale-independent "C" locale: the process locale may use a decimal comma.
locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

qint64 longLongValue(QStringView text) {
  qsizetype index = skipSpaces(text);
  const bool negative = index < text.size() && text[index] == u'-';
  if (isSign(text, index)) ++index;
  // Accumulate toward the sign so that the most negative value is reachable.
  qint64 value = 0;
  for (; isDigit(text, index); ++index) {
    const int digit = text[index].unicode() - u'0';
    if (negative) {
      // The bound is checked before multiplying. For value -922337203685477580 and digit 9, (min +
      // 9) / 10 truncates to -922337203685477579; value is below that, so the result saturates at
      // the minimum instead of overflowing.
      if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
        return std::numeric_limits<qint64>::min();
      value = value * 10 - digit;
    } else {
      if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
        return std::numeric_limits<qint64>::max();
      value = value * 10 + digit;
    }
  }
  return value;
}

quint64 unsignedLongLongValue(QStringView text) { return static_cast<quint64>(longLongValue(text)); }

double doubleValue(QStringView text) {
  const qsizetype start = skipSpaces(text);
  qsizetype index = start;
  if (isSign(text, index)) ++index;
  const qsizetype integerEnd = skipDigits(text, index);
  qsizetype end = integerEnd;
  bool hasDigits = integerEnd > index;
  if (end < text.size() && text[end] == u'.') {
    const qsizetype fractionEnd = skipDigits(text, end + 1);
    hasDigits = hasDigits || fractionEnd > end + 1;
    end = fractionEnd;
  }
  if (!hasDigits) return 0;
  if (end < text.size() && (text[end] == u'e' || text[end] == u'E')) {
    qsizetype exponent = end + 1;
    if (isSign(text, exponent)) ++exponent;
    const qsizetype exponentEnd = skipDigits(text, exponent);
    // An "e" with no digits after it is not part of the number, so "2e" reads as 2.
    if (exponentEnd > exponent) end = exponentEnd;
  }
  // The prefix is plain ASCII by construction.
  QVarLengthArray<char, 64> prefix;
  for (qsizetype i = start; i < end; ++i) prefix.append(static_cast<char>(text[i].unicode()));
  prefix.append('\0');
  // std::from_chars accepts no leading '+', so it is stepped over; the end pointer leaves out the
  // appended terminator.
  const char* first = prefix.data() + (prefix[0] == '+' ? 1 : 0);
  double value = 0;
  if (std::from_chars(first, prefix.data() + prefix.size() - 1, value).ec == std::errc()) return value;
  // Out of range: strtod_l gives +-HUGE_VAL or the nearest tiny value.
  return strtod_l(prefix.data(), nullptr, cLocale());
}
