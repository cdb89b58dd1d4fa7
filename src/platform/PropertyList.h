#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace platform {

using PropertyListDictionary = std::map<QString, QString>;

// Reads an XML property list whose root is an array of dictionaries, each
// value a <string> or an <integer> (kept as its text). Other values are
// skipped. nullopt when the text is not such a list.
std::optional<std::vector<PropertyListDictionary>> readPropertyListArray(const QByteArray& xml);

}  // namespace platform
