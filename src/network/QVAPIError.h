#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The failure a request reports: domain "tunora", an integer code and a
// user-info dictionary whose single key "description" holds the text screens
// show.
//
// This is the one shape of a failure from the request layer up (network,
// services, the subsystems' screens and workflows): a value handed to a
// failure callback. The platform adapters' platform::Error is turned into it
// where a service meets one, under a domain of that service's ("storage",
// "share"), keeping the adapter's message as the description.
struct QVAPIError {
  static inline const QString kDomain = QStringLiteral("tunora");
  static inline const QString kDescriptionKey = QStringLiteral("description");
  // The code of a request that got no usable answer.
  static constexpr qint64 kNoAnswerCode = -1;

  QString domain;
  qint64 code = 0;
  QVariantMap userInfo;
  // A refusal that ends after a while (too many sign-in codes): the seconds
  // to wait before asking again; none when the failure says none.
  std::optional<qint64> waitSeconds;

  // In the domain "tunora".
  static QVAPIError make(qint64 code, const QString& description);
  static QVAPIError make(const QString& domain, qint64 code, const QString& description);
  // No connection, a time-out, or a body that is not JSON.
  static QVAPIError noAnswer();

  QString description() const { return userInfo.value(kDescriptionKey).toString(); }

  friend bool operator==(const QVAPIError&, const QVAPIError&) = default;
};
