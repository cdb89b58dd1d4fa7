/*
 * Base behaviour of models and their archive form: a JSON object whose "class" member holds
 * className() and whose "object" member holds toJSON(). An archive is read back only into a model
 * of the same class name.
 */
#include "model/QVBaseModel.h"

#include <nlohmann/json.hpp>

#include <typeinfo>

namespace {
constexpr const char* kArchiveClassKey = "class";
constexpr const char* kArchiveObjectKey = "object";
}  // namespace

QString QVBaseModel::className() const { return QStringLiteral("QVBaseModel"); }

nlohmann::json QVBaseModel::toJSON() const {
  auto object = nlohmann::json::object();
  writeJSON(object);
  return object;
}

void QVBaseModel::writeJSON(nlohmann::json&) const {}

bool QVBaseModel::readJSON(const nlohmann::json& object) { return object.is_object(); }

// Subclasses compare fields; here only the dynamic types are compared, and hash follows the same
// rule so that equal models hash alike.
bool QVBaseModel::isEqual(const QVBaseModel& other) const { return typeid(*this) == typeid(other); }

std::size_t QVBaseModel::hash() const { return typeid(*this).hash_code(); }

QByteArray QVBaseModel::archive() const {
  const nlohmann::json archived = {{kArchiveClassKey, className().toStdString()},
                                   {kArchiveObjectKey, toJSON()}};
  // Texts come from QString and are valid UTF-8, so dumping cannot fail.
  const std::string text = archived.dump();
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

bool QVBaseModel::readArchive(const QByteArray& data, QVBaseModel& model) {
  // Parsing with exceptions off gives a discarded value on bad text, which is not an object and so
  // is refused below.
  const auto archived = nlohmann::json::parse(data.begin(), data.end(), nullptr, false);
  if (!archived.is_object()) return false;
  const auto archivedClass = archived.find(kArchiveClassKey);
  if (archivedClass == archived.end() || !archivedClass->is_string() ||
      archivedClass->get_ref<const std::string&>() != model.className().toStdString()) {
    return false;
  }
  const auto object = archived.find(kArchiveObjectKey);
  return object != archived.end() && model.readJSON(*object);
}
