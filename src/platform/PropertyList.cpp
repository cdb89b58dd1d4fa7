/*
 * Parses an XML property list with QXmlStreamReader. The root must be a plist holding an array,
 * and every child of the array must be a dict. readDictionary pairs each key element with the
 * element after it, keeping that element's text only for string or integer. Any reader error turns
 * the whole result into nullopt.
 */
#include "platform/PropertyList.h"

#include <QXmlStreamReader>

namespace platform {

namespace {

bool isElement(const QXmlStreamReader& xml, QLatin1String name) {
  return xml.isStartElement() && xml.name() == name;
}

// Reads the dictionary whose start tag is current, up to its end tag.
std::optional<PropertyListDictionary> readDictionary(QXmlStreamReader& xml) {
  PropertyListDictionary dictionary;
  QString key;
  bool hasKey = false;
  while (xml.readNextStartElement()) {
    if (isElement(xml, QLatin1String("key"))) {
      key = xml.readElementText();
      hasKey = true;
    } else if (hasKey &&
               (isElement(xml, QLatin1String("string")) || isElement(xml, QLatin1String("integer")))) {
      // A repeated key keeps the later value.
      dictionary[key] = xml.readElementText();
      hasKey = false;
    } else {
      xml.skipCurrentElement();
      hasKey = false;
    }
  }
  if (xml.hasError()) return std::nullopt;
  return dictionary;
}

}  // namespace

std::optional<std::vector<PropertyListDictionary>> readPropertyListArray(const QByteArray& text) {
  QXmlStreamReader xml(text);
  if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist")) return std::nullopt;
  if (!xml.readNextStartElement() || xml.name() != QLatin1String("array")) return std::nullopt;
  std::vector<PropertyListDictionary> list;
  while (xml.readNextStartElement()) {
    if (xml.name() != QLatin1String("dict")) return std::nullopt;
    auto dictionary = readDictionary(xml);
    if (!dictionary) return std::nullopt;
    list.push_back(std::move(*dictionary));
  }
  if (xml.hasError()) return std::nullopt;
  return list;
}

}  // namespace platform
