#include "model/DecimalText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

namespace {

struct DecimalCase {
  const char* name;
  double value;
  DecimalNotation notation;
  const char* expected;
};

// Lets googletest show a failing case by its name rather than by its raw bytes.
void PrintTo(const DecimalCase& param, std::ostream* out) { *out << param.name; }

class DecimalTextTest : public ::testing::TestWithParam<DecimalCase> {};

// Besides the exact text, the text must parse without error to the same double, so each expected
// string is also a round-trip check.
TEST_P(DecimalTextTest, WritesTheShortestTextThatReadsBack) {
  const QString text = shortestDecimalText(GetParam().value, GetParam().notation);
  EXPECT_EQ(text, QString::fromLatin1(GetParam().expected));
  bool ok = false;
  EXPECT_EQ(text.toDouble(&ok), GetParam().value);
  EXPECT_TRUE(ok) << text.toStdString();
}

constexpr auto kPlain = DecimalNotation::Plain;
constexpr auto kShortest = DecimalNotation::Shortest;

// In Shortest, 1e21 becomes "1e+21", which is 5 characters rather than 22 digits. 123456.789 stays
// plain because "1.23456789e+05" would be longer. Each case's name also becomes the generated test
// name.
INSTANTIATE_TEST_SUITE_P(
    Values, DecimalTextTest,
    ::testing::Values(DecimalCase{"PlainWhole", 750, kPlain, "750"},
                      DecimalCase{"PlainFraction", 562.5, kPlain, "562.5"},
                      DecimalCase{"PlainSecondsSince1970", 1702540800.25, kPlain, "1702540800.25"},
                      DecimalCase{"PlainNegative", -0.125, kPlain, "-0.125"},
                      DecimalCase{"PlainNeverUsesExponentForLarge", 1e21, kPlain, "1000000000000000000000"},
                      DecimalCase{"PlainNeverUsesExponentForSmall", 1e-7, kPlain, "0.0000001"},
                      DecimalCase{
                          "PlainLargestDouble", std::numeric_limits<double>::max(), kPlain,
                          "179769313486231570814527423731704356798070567525844996598917476803157260780"
                          "028538760589558632766878171540458953514382464234321326889464182768467546703"
                          "537516986049910576551282076245490090389328944075868508455133942304583236903"
                          "222948165808559332123348274797826204144723168738177180919299881250404026184"
                          "124858368"},
                      DecimalCase{"ShortestWhole", 12.0, kShortest, "12"},
                      DecimalCase{"ShortestThird", 1.0 / 3, kShortest, "0.3333333333333333"},
                      DecimalCase{"ShortestUsesExponentWhenShorter", 1e21, kShortest, "1e+21"},
                      DecimalCase{"ShortestSmall", 1e-7, kShortest, "1e-07"},
                      DecimalCase{"ShortestKeepsPlainWhenNotLonger", 123456.789, kShortest, "123456.789"}),
    [](const auto& info) { return std::string(info.param.name); });

// The full plain digits of this value are not listed. The test checks only that the text starts as
// a plain negative fraction, has no exponent, and that strtod reads it back exactly.
TEST(DecimalText, PlainFormOfTheSmallestSubnormalIsWrittenWhole) {
  const double value = -std::numeric_limits<double>::denorm_min();
  const QByteArray text = shortestDecimalText(value, DecimalNotation::Plain).toLatin1();
  EXPECT_TRUE(text.startsWith("-0.000")) << text.constData();
  EXPECT_FALSE(text.contains('e'));
  EXPECT_EQ(std::strtod(text.constData(), nullptr), value);
}

}  // namespace
