#include "network/QVAPIError.h"

QVAPIError QVAPIError::make(qint64 code, const QString& description) {
  return {kDomain, code, {{kDescriptionKey, description}}};
}

QVAPIError QVAPIError::noAnswer() { return make(kNoAnswerCode, QStringLiteral("请检查网络连接")); }

std::optional<qint64> QVAPIError::waitSeconds() const {
  const QVariant seconds = userInfo.value(kWaitSecondsKey);
  if (!seconds.isValid()) return std::nullopt;
  return seconds.toLongLong();
}
