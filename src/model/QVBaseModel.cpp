#include "model/QVBaseModel.h"

#include <typeinfo>

namespace {
constexpr const char* kArchiveClassKey = "class";
constexpr const char* kArchiveObjectKey = "object";
}  // namespace

QString QVBaseModel::className() const { return QStringLiteral("QVBaseModel"); }

nlohmann::json QVBaseModel::toJSON() const { return nlohmann::json::object(); }

bool QVBaseModel::readJSON(const nlohmann::json& object) { return object.is_object(); }

bool QVBaseModel::isEqual(const QVBaseModel& other) const { return typeid(*this) == typeid(other); }

std::size_t QVBaseModel::hash() const { return typeid(*this).hash_code(); }

QByteArray QVBaseModel::archive() const {
  const nlohmann::json archived = {{kArchiveClassKey, className().toStdString()},
                                   {kArchiveObjectKey, toJSON()}};
  // Texts come from QString and are valid UTF-8, so dumping cannot fail.
  const std::string text = archived.dump();
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

nlohmann::json QVBaseModel::archivedObject(const QByteArray& data, const QString& className) {
  const auto archived = nlohmann::json::parse(data.begin(), data.end(), nullptr, false);
  if (!archived.is_object()) return nullptr;
  const auto archivedClass = archived.find(kArchiveClassKey);
  if (archivedClass == archived.end() || !archivedClass->is_string() ||
      archivedClass->get_ref<const std::string&>() != className.toStdString()) {
    return nullptr;
  }
  const auto object = archived.find(kArchiveObjectKey);
  return object == archived.end() ? nlohmann::json() : *object;
}
