#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <memory>
#include <type_traits>

// The base of every model made from an API answer.
//
// Field conventions shared by all models (so that "missing" stays apart from
// an empty or zero value where it matters):
//   text   std::optional<QString>        nullopt = missing, "" = present and empty
//   u64    quint64                       0 when absent
//   time   double, seconds since 1970    0 when absent
//   bool   bool                          false when absent
//   model  std::shared_ptr<Model>        nullptr = missing
//   array  std::optional<nlohmann::json> the JSON array as it came; nullopt = missing
//   texts  std::optional<std::vector<QString>>  a JSON array of texts; nullopt = missing
//
// Reading JSON: each field reads the member of its own name; unknown members
// are ignored, absent or null members leave the default, and one member of an
// unusable kind makes the whole object yield no model (see QVModelFields.h for
// the conversions). Writing JSON: every field under its name, models nested as
// objects, missing values as null.
class QVBaseModel {
 public:
  QVBaseModel() = default;
  QVBaseModel(const QVBaseModel&) = default;
  QVBaseModel& operator=(const QVBaseModel&) = default;
  virtual ~QVBaseModel() = default;

  virtual QString className() const;
  virtual nlohmann::json toJSON() const;

  // Fills the fields from a JSON object; false when a member cannot be set.
  // Use QVModelFromJSON rather than calling this on a half-made model.
  virtual bool readJSON(const nlohmann::json& object);

  // Value equality: exactly the same class and equal fields.
  virtual bool isEqual(const QVBaseModel& other) const;
  virtual std::size_t hash() const;

  // A self-describing, stable serialized form: UTF-8 JSON text holding the
  // class name and every field.
  QByteArray archive() const;

  // The model archived in `data`, or nullptr when `data` is not the archive
  // of a T.
  template <class T>
  static std::shared_ptr<T> unarchive(const QByteArray& data);

 protected:
  // Parses an archive made by archive(); the class name must be `className`.
  static nlohmann::json archivedObject(const QByteArray& data, const QString& className);
};

// The model of class T made from a JSON object, or nullptr when `object` is
// not an object or one of its members cannot be set.
template <class T>
std::shared_ptr<T> QVModelFromJSON(const nlohmann::json& object) {
  static_assert(std::is_base_of_v<QVBaseModel, T>, "QVModelFromJSON makes models only");
  if (!object.is_object()) return nullptr;
  auto model = std::make_shared<T>();
  if (!model->readJSON(object)) return nullptr;
  return model;
}

template <class T>
std::shared_ptr<T> QVBaseModel::unarchive(const QByteArray& data) {
  return QVModelFromJSON<T>(archivedObject(data, T().className()));
}

inline bool operator==(const QVBaseModel& a, const QVBaseModel& b) { return a.isEqual(b); }
