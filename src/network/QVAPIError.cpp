/*
 * Builds failures: the maker without a domain uses "tunora", each keeps its text under
 * "description", and noAnswer gives code -1 with no wait.
 */
#include "network/QVAPIError.h"

QVAPIError QVAPIError::make(qint64 code, const QString& description) {
  return make(kDomain, code, description);
}

QVAPIError QVAPIError::make(const QString& domain, qint64 code, const QString& description) {
  return {domain, code, {{kDescriptionKey, description}}, std::nullopt};
}

QVAPIError QVAPIError::noAnswer() { return make(kNoAnswerCode, QStringLiteral("请检查网络连接")); }
