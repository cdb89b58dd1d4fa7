#pragma once

#include "network/QVAPIError.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <optional>

// Reading the server's answer: decoding, null removal and the common
// envelope {"code": ..., "message": ..., "result": ...}.
class QVAPIAnswer {
 public:
  // Objects and arrays nested deeper than this make an answer undecodable.
  // Answers nest a few levels; every later step (null removal, mapping,
  // copies, the cache's text) walks the tree recursively, so a deeper one
  // would run a worker thread out of stack.
  static constexpr int kDeepestNesting = 128;

  // The body decoded as JSON with its nulls removed, or nullopt when it is
  // not JSON whose top level is an object or an array, or when it nests
  // deeper than kDeepestNesting.
  static std::optional<nlohmann::json> decode(const QByteArray& body);

  // Objects lose their null members; arrays keep their elements, nulls
  // included; both are cleaned at every depth (recursively: for decoded
  // answers, whose depth is bounded).
  static nlohmann::json removeNulls(nlohmann::json value);

  // The integer value of the envelope's "code": 0 when absent or not a
  // number; a numeric text counts as its number.
  static qint64 code(const nlohmann::json& answer);

  // The envelope's failure: a code other than 0 and 1, with "message" as the
  // description (or "未知错误"). nullopt for success and for answers that are
  // not objects (they carry no envelope).
  static std::optional<QVAPIError> failure(const nlohmann::json& answer);

  // The envelope's "result", or null when there is none.
  static nlohmann::json result(const nlohmann::json& answer);
  // The same, moved out of `answer`, which is left holding a null there.
  static nlohmann::json takeResult(nlohmann::json& answer);
};
