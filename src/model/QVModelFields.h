#pragma once

#include "model/QVBaseModel.h"
#include "model/QVJSONArray.h"

#include <QString>

#include <algorithm>
#include <functional>
#include <optional>
#include <tuple>
#include <typeinfo>
#include <vector>

// One field of a model: its JSON member name and the data member holding it.
template <class Model, class Value>
struct QVField {
  const char* name;
  Value Model::*member;
};
// Spelled out for compilers without deduction for aggregates.
template <class Model, class Value>
QVField(const char*, Value Model::*) -> QVField<Model, Value>;

// Reading, writing, comparing and hashing one field value, per field type.
// The JSON work happens in QVModelFields.cpp; the templates here only choose
// which of its functions to call.
namespace QVFieldValue {

// Each read returns false when the JSON value is of a kind the field cannot
// take. Text takes a JSON string, or a number as JSON writes it ("5",
// "1.5"); never a flag, object or array. Counters, times and flags take
// numbers, booleans, and numeric text (read leniently, see QVNumberText.h);
// a counter below zero is of an unusable kind (its object makes no model). Nested models
// take an object their own rule accepts; arrays take an array as it is.
// A list of models (kept by models of the app's own, such as drafts, never
// read from API answers) takes an array whose every element makes a model.
bool read(const nlohmann::json& value, std::optional<QString>& field);
bool read(const nlohmann::json& value, quint64& field);
bool read(const nlohmann::json& value, double& field);
bool read(const nlohmann::json& value, bool& field);
bool read(const nlohmann::json& value, std::optional<QVJSONArray>& field);
// A list of texts takes an array whose elements each read as a text field;
// null elements are left out.
bool read(const nlohmann::json& value, std::optional<std::vector<QString>>& field);
template <class M>
bool read(const nlohmann::json& value, std::shared_ptr<M>& field) {
  field = QVModelFromJSON<M>(value);
  return field != nullptr;
}
// Calls `readElement` on each element of the array `value` in turn; false
// when `value` is not an array or at the first element it refuses.
bool readEach(const nlohmann::json& value, const std::function<bool(const nlohmann::json&)>& readElement);
template <class M>
bool read(const nlohmann::json& value, std::vector<std::shared_ptr<M>>& field) {
  std::vector<std::shared_ptr<M>> models;
  const bool read = readEach(value, [&models](const nlohmann::json& element) {
    auto model = QVModelFromJSON<M>(element);
    if (!model) return false;
    models.push_back(std::move(model));
    return true;
  });
  if (read) field = std::move(models);
  return read;
}

// Each write sets `object[name]`; a missing value is written as null.
void write(nlohmann::json& object, const char* name, const std::optional<QString>& field);
void write(nlohmann::json& object, const char* name, quint64 field);
void write(nlohmann::json& object, const char* name, double field);
void write(nlohmann::json& object, const char* name, bool field);
void write(nlohmann::json& object, const char* name, const std::optional<QVJSONArray>& field);
void write(nlohmann::json& object, const char* name, const std::optional<std::vector<QString>>& field);
// A model as a nested object; nullptr as null.
void writeModel(nlohmann::json& object, const char* name, const QVBaseModel* model);
void writeModels(nlohmann::json& object, const char* name, const std::vector<const QVBaseModel*>& models);
template <class M>
void write(nlohmann::json& object, const char* name, const std::shared_ptr<M>& field) {
  writeModel(object, name, field.get());
}
template <class M>
void write(nlohmann::json& object, const char* name, const std::vector<std::shared_ptr<M>>& field) {
  std::vector<const QVBaseModel*> models;
  models.reserve(field.size());
  for (const auto& model : field) models.push_back(model.get());
  writeModels(object, name, models);
}

// The member `name` of a JSON object, or nullptr when it is absent or null.
const nlohmann::json* member(const nlohmann::json& object, const char* name);
bool isObject(const nlohmann::json& value);

template <class V>
bool equal(const V& a, const V& b) {
  return a == b;
}
template <class M>
bool equal(const std::shared_ptr<M>& a, const std::shared_ptr<M>& b) {
  if (!a || !b) return a == b;
  return a->isEqual(*b);
}
template <class M>
bool equal(const std::vector<std::shared_ptr<M>>& a, const std::vector<std::shared_ptr<M>>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const auto& x, const auto& y) { return equal(x, y); });
}

std::size_t hash(const std::optional<QString>& field);
std::size_t hash(quint64 field);
std::size_t hash(double field);
std::size_t hash(bool field);
std::size_t hash(const std::optional<QVJSONArray>& field);
std::size_t hash(const std::optional<std::vector<QString>>& field);
template <class M>
std::size_t hash(const std::shared_ptr<M>& field) {
  return field ? field->hash() : 0;
}

std::size_t combine(std::size_t seed, std::size_t value);

template <class M>
std::size_t hash(const std::vector<std::shared_ptr<M>>& field) {
  std::size_t seed = field.size();
  for (const auto& model : field) seed = combine(seed, hash(model));
  return seed;
}

}  // namespace QVFieldValue

// The mapping, equality and hash of a model, worked out from its field list.
// Derived provides `static constexpr const char* kClassName` and
// `static constexpr auto fields()`, a tuple of QVField in declaration order.
template <class Derived>
class QVModel : public QVBaseModel {
 public:
  QString className() const override { return QString::fromLatin1(Derived::kClassName); }

  void writeJSON(nlohmann::json& object) const override {
    forEachField([&](const auto& field) { QVFieldValue::write(object, field.name, self().*field.member); });
  }

  bool readJSON(const nlohmann::json& object) override {
    if (!QVFieldValue::isObject(object)) return false;
    return allFields([&](const auto& field) {
      const nlohmann::json* member = QVFieldValue::member(object, field.name);
      return !member || QVFieldValue::read(*member, static_cast<Derived&>(*this).*field.member);
    });
  }

  bool isEqual(const QVBaseModel& other) const override {
    if (this == &other) return true;
    if (typeid(*this) != typeid(other)) return false;
    const auto& that = static_cast<const Derived&>(other);
    return allFields(
        [&](const auto& field) { return QVFieldValue::equal(self().*field.member, that.*field.member); });
  }

  std::size_t hash() const override {
    std::size_t seed = typeid(*this).hash_code();
    forEachField([&](const auto& field) {
      seed = QVFieldValue::combine(seed, QVFieldValue::hash(self().*field.member));
    });
    return seed;
  }

 private:
  const Derived& self() const { return static_cast<const Derived&>(*this); }

  template <class Visit>
  static void forEachField(Visit&& visit) {
    std::apply([&](const auto&... field) { (visit(field), ...); }, Derived::fields());
  }

  // Stops at the first field for which `test` fails.
  template <class Test>
  static bool allFields(Test&& test) {
    return std::apply([&](const auto&... field) { return (test(field) && ...); }, Derived::fields());
  }
};
