#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <variant>

// Request parameters: text keys to text values (numbers as their decimal
// text). A key of at least two characters ending in "[]" is a list
// parameter and takes a QStringList; it is written as one pair per element.
using QVAPIParamValue = std::variant<QString, QStringList>;
// Ordered by plain character-by-character comparison of the keys, which is
// the order of the query text.
using QVAPIParams = std::map<QString, QVAPIParamValue>;

// Adds `value` under `name` when it is set.
inline void addParam(QVAPIParams& params, const QString& name, const std::optional<QString>& value) {
  if (value) params.emplace(name, *value);
}

// Adds the decimal text of `value` under `name` when it is not 0.
inline void addParam(QVAPIParams& params, const QString& name, quint64 value) {
  if (value != 0) params.emplace(name, QString::number(value));
}
