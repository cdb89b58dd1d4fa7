#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// One HTTP request as the request layer builds it; headers keep the order in
// which they were set.
struct QVHTTPRequest {
  QString method = QStringLiteral("GET");
  QString url;
  std::vector<std::pair<QString, QString>> headers;
  QByteArray body;

  // Replaces a header of the same name (case-insensitive) in place, or
  // appends it.
  void setHeader(const QString& name, const QString& value);
  std::optional<QString> header(const QString& name) const;
};
