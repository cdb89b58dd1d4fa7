#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <variant>

// Request parameters: text keys to text values (numbers as their decimal
// text). A key of at least two characters ending in "[]" is a list
// parameter and takes a QStringList; it is written as one pair per element.
using QVAPIParamValue = std::variant<QString, QStringList>;
// Ordered by plain character-by-character comparison of the keys, which is
// the order of the query text.
using QVAPIParams = std::map<QString, QVAPIParamValue>;
