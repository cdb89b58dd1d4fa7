#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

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
//   array  std::optional<QVJSONArray>    the JSON array as it came; nullopt = missing
//   texts  std::optional<std::vector<QString>>  a JSON array of texts; nullopt = missing
//
// Reading JSON: each field reads the member of its own name; unknown members
// are ignored, absent or null members leave the default, and one member of an
// unusable kind makes the whole object yield no model (see QVModelFields.h for
// the conversions). Writing JSON: every field under its name, models nested as
// objects, missing values as null.
//
// Model headers declare the JSON types only; the JSON work is done in the
// model sources, so code that uses models never compiles the JSON library.
class QVBaseModel {
 public:
  QVBaseModel() = default;
  QVBaseModel(const QVBaseModel&) = default;
  QVBaseModel& operator=(const QVBaseModel&) = default;
  virtual ~QVBaseModel() = default;

  virtual QString className() const;
  // A JSON object holding what writeJSON writes.
  nlohmann::json toJSON() const;
  // Writes the fields into `object`, a JSON object.
  virtual void writeJSON(nlohmann::json& object) const;

  // Fills the fields from a JSON object; false when `object` is not an
  // object or a member cannot be set. Use QVModelFromJSON rather than calling
  // this on a half-made model.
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

 private:
  // Fills `model` from an archive made by archive(); false when `data` is
  // not the archive of a model of `model`'s class.
  static bool readArchive(const QByteArray& data, QVBaseModel& model);
};

// The model of class T made from a JSON object, or nullptr when `object` is
// not an object or one of its members cannot be set.
template <class T>
std::shared_ptr<T> QVModelFromJSON(const nlohmann::json& object) {
  static_assert(std::is_base_of_v<QVBaseModel, T>, "QVModelFromJSON makes models only");
  auto model = std::make_shared<T>();
  if (!model->readJSON(object)) return nullptr;
  return model;
}

template <class T>
std::shared_ptr<T> QVBaseModel::unarchive(const QByteArray& data) {
  auto model = std::make_shared<T>();
  if (!readArchive(data, *model)) return nullptr;
  return model;
}

inline bool operator==(const QVBaseModel& a, const QVBaseModel& b) { return a.isEqual(b); }
