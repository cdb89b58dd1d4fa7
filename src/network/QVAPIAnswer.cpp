/*
 * Interprets the server's JSON answer envelope. decode parses a body, refuses nesting deeper than
 * kDeepestNesting and strips null members. code reads "code" from whatever JSON type it holds as a
 * clamped 64-bit integer. failure turns any code other than 0 or 1 into a QVAPIError carrying the
 * "message" text and an optional wait taken from the result's "seconds". result copies the
 * "result" member while takeResult moves it out, so a caller that still needs the whole answer
 * afterwards uses result.
 */
#include "network/QVAPIAnswer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

// A text's integer value: leading white space skipped, an optional sign, the
// longest run of digits; 0 when there is none; clamped at the 64-bit range.
qint64 integerValueOfText(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr auto kMax = std::numeric_limits<qint64>::max();
  qint64 value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    const int digit = text[i] - '0';
    // Digits build a positive magnitude, so "-9223372036854775808" overflows it and is clamped to
    // the minimum, which is the exact value anyway.
    if (value > (kMax - digit) / 10) return negative ? std::numeric_limits<qint64>::min() : kMax;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

qint64 integerValueOfNumber(double number) {
  if (std::isnan(number)) return 0;
  constexpr auto kMin = static_cast<double>(std::numeric_limits<qint64>::min());
  constexpr auto kMax = static_cast<double>(std::numeric_limits<qint64>::max());
  // As a double, kMax rounds up to 2^63, so any number reaching it would overflow the cast and is
  // clamped first; smaller values truncate toward zero, 2.9 giving 2.
  if (number <= kMin) return std::numeric_limits<qint64>::min();
  if (number >= kMax) return std::numeric_limits<qint64>::max();
  return static_cast<qint64>(number);
}

// The seconds to wait that a refusal's result carries, when it is a number
// above 0.
std::optional<qint64> waitSeconds(const nlohmann::json& result) {
  if (!result.is_object()) return std::nullopt;
  const auto it = result.find("seconds");
  if (it == result.end() || !it->is_number()) return std::nullopt;
  const qint64 seconds = integerValueOfNumber(it->get<double>());
  if (seconds <= 0) return std::nullopt;
  return seconds;
}

}  // namespace

std::optional<nlohmann::json> QVAPIAnswer::decode(const QByteArray& body) {
  // The parser itself keeps its nesting on the heap, so a deep text costs
  // no stack until it is walked; the depth is checked as it is read.
  bool tooDeep = false;
  const nlohmann::json::parser_callback_t noteDepth =
      [&tooDeep](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        const bool opens = event == nlohmann::json::parse_event_t::object_start ||
                           event == nlohmann::json::parse_event_t::array_start;
        // `depth` counts the containers around the one that opens; what lies
        // deeper is not even built.
        if (opens && depth >= kDeepestNesting) tooDeep = true;
        // A refused container is simply left out of its parent, so the flag, not the parse result,
        // tells that the text was too deep.
        return !tooDeep;
      };
  auto answer = nlohmann::json::parse(body.begin(), body.end(), noteDepth, /*allow_exceptions=*/false);
  // A valid top-level scalar such as 5 is refused too: only an object or array counts as an
  // answer.
  if (tooDeep || answer.is_discarded() || !(answer.is_object() || answer.is_array())) return std::nullopt;
  return removeNulls(std::move(answer));
}

nlohmann::json QVAPIAnswer::removeNulls(nlohmann::json value) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end();) {
      if (it->is_null()) {
        // erase returns the next iterator, so the loop advances only on the branch that keeps the
        // member.
        it = value.erase(it);
      } else {
        *it = removeNulls(std::move(*it));
        ++it;
      }
    }
  } else if (value.is_array()) {
    for (auto& element : value) element = removeNulls(std::move(element));
  }
  return value;
}

qint64 QVAPIAnswer::code(const nlohmann::json& answer) {
  if (!answer.is_object()) return 0;
  const auto it = answer.find("code");
  if (it == answer.end()) return 0;
  // An unsigned value beyond the signed range, such as 2^64 - 1, is held at the signed maximum
  // instead of wrapping negative.
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<qint64>::max());
    return static_cast<qint64>(std::min(value, kMax));
  }
  if (it->is_number_integer()) return it->get<qint64>();
  if (it->is_number()) return integerValueOfNumber(it->get<double>());
  if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
  if (it->is_string()) return integerValueOfText(it->get<std::string>());
  return 0;
}

std::optional<QVAPIError> QVAPIAnswer::failure(const nlohmann::json& answer) {
  if (!answer.is_object()) return std::nullopt;
  const qint64 envelopeCode = code(answer);
  // A missing or unreadable code reads as 0 and so, like 1, gives no failure.
  if (envelopeCode == 0 || envelopeCode == 1) return std::nullopt;
  const auto message = answer.find("message");
  QString description = QStringLiteral("未知错误");
  if (message != answer.end()) {
    description =
        QString::fromStdString(message->is_string() ? message->get<std::string>() : message->dump());
  }
  QVAPIError error = QVAPIError::make(envelopeCode, description);
  error.waitSeconds = waitSeconds(result(answer));
  return error;
}

nlohmann::json QVAPIAnswer::result(const nlohmann::json& answer) {
  // A non-object answer gives JSON null, just as a missing "result" key does.
  if (!answer.is_object()) return nullptr;
  const auto it = answer.find("result");
  return it == answer.end() ? nlohmann::json() : *it;
}

nlohmann::json QVAPIAnswer::takeResult(nlohmann::json& answer) {
  if (!answer.is_object()) return nullptr;
  const auto it = answer.find("result");
  return it == answer.end() ? nlohmann::json() : std::move(*it);
}
