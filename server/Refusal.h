#pragma once

#include "server/ApiTypes.h"
#include "server/Database.h"

#include <optional>

namespace server {

// Refusals have one shape per place in the service:
// - a handler, outside any transaction, throws ApiError, which the router
//   turns into the error answer;
// - work inside a write transaction returns a Refusal instead: the
//   transaction commits what the work wrote before it refused (a failed
//   attempt counted), no exception crosses the transaction, and the handler
//   answers the refusal once the transaction has ended.
using Refusal = std::optional<ApiError>;

// Runs `work`, a Refusal(Connection&), in a write transaction that commits
// whatever it answers; answers its refusal. A throw still rolls back.
template <class Work>
Refusal writeOrRefuse(Database& db, Work&& work) {
  Refusal refusal;
  db.write([&](Connection& connection) { refusal = work(connection); });
  return refusal;
}

inline ApiAnswer answerOf(const ApiError& refusal) {
  return ApiAnswer::error(refusal.code, refusal.what(), refusal.result);
}

}  // namespace server
