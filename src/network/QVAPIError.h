#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The failure a request reports: domain "tunora", an integer code and a
// user-info dictionary whose key "description" holds the text screens show.
//
// This is the one shape of a failure from the request layer up (network,
// services, the subsystems' screens and workflows): a value handed to a
// failure callback, since requests end on worker threads and screens show
// the description. The platform adapters' own errors (HttpError, UploadError)
// are turned into it where a service meets them, as the upload helper does
// with the domain "storage".
struct QVAPIError {
  static inline const QString kDomain = QStringLiteral("tunora");
  static inline const QString kDescriptionKey = QStringLiteral("description");
  // A refusal that ends after a while (too many sign-in codes) carries the
  // seconds to wait under this key.
  static inline const QString kWaitSecondsKey = QStringLiteral("seconds");
  // The code of a request that got no usable answer.
  static constexpr qint64 kNoAnswerCode = -1;

  QString domain;
  qint64 code = 0;
  QVariantMap userInfo;

  static QVAPIError make(qint64 code, const QString& description);
  // No connection, a time-out, or a body that is not JSON.
  static QVAPIError noAnswer();

  QString description() const { return userInfo.value(kDescriptionKey).toString(); }
  // The seconds to wait before asking again; none when the failure says none.
  std::optional<qint64> waitSeconds() const;

  friend bool operator==(const QVAPIError&, const QVAPIError&) = default;
};
