/*
 * Converts single field values between JSON and model types, one overload per field type, for the
 * QVModel templates to call. Reads accept a few JSON kinds per type and return false to make the
 * whole model fail. Writes set one member, with missing values written as null. Hashes give
 * missing values 0 and keep equal values hashing alike.
 */
#include "model/QVModelFields.h"

#include "model/QVNumberText.h"

#include <QHashFunctions>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace QVFieldValue {
namespace {

QString textOf(const nlohmann::json& value) {
  // Callers check is_string first, because get_ref throws on any other kind.
  return QString::fromStdString(value.get_ref<const std::string&>());
}

// A JSON number that is not below zero, truncated toward zero and kept
// inside the signed 64-bit range the way counters sent as text are read.
quint64 counterOf(double number) {
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  // Doubles at or above 2^63 saturate to the largest signed 64-bit value, so 1e19 reads as
  // 9223372036854775807. Below that, truncation fits, so 2.9 reads as 2.
  if (number >= kLimit) return static_cast<quint64>(std::numeric_limits<qint64>::max());
  return static_cast<quint64>(std::trunc(number));
}

}  // namespace

bool read(const nlohmann::json& value, std::optional<QString>& field) {
  if (value.is_string()) {
    field = textOf(value);
  } else if (value.is_number()) {
    // A number has one plain text form; dropping the whole model for an id
    // or a title sent as a number would lose it from its list.
    field = QString::fromStdString(value.dump());
  } else {
    return false;
  }
  return true;
}

bool read(const nlohmann::json& value, quint64& field) {
  // A count below zero counts nothing: the object it came in is of no use.
  if (value.is_number_unsigned()) {
    field = value.get<quint64>();
  } else if (value.is_number_integer()) {
    const auto number = value.get<qint64>();
    if (number < 0) return false;
    field = static_cast<quint64>(number);
  } else if (value.is_number_float()) {
    const auto number = value.get<double>();
    if (number < 0) return false;
    field = counterOf(number);
  } else if (value.is_boolean()) {
    field = value.get<bool>() ? 1 : 0;
  } else if (value.is_string()) {
    // Numeric text goes through longLongValue; a negative result refuses the value, just as a
    // negative number does.
    const qint64 number = longLongValue(textOf(value));
    if (number < 0) return false;
    field = static_cast<quint64>(number);
  } else {
    return false;
  }
  return true;
}

bool read(const nlohmann::json& value, double& field) {
  if (value.is_number()) {
    field = value.get<double>();
  } else if (value.is_boolean()) {
    field = value.get<bool>() ? 1 : 0;
  } else if (value.is_string()) {
    field = doubleValue(textOf(value));
  } else {
    return false;
  }
  return true;
}

bool read(const nlohmann::json& value, bool& field) {
  if (value.is_boolean()) {
    field = value.get<bool>();
  } else if (value.is_number()) {
    // Any nonzero number is true, so 0.5 reads as true and 0 or -0.0 reads as false.
    field = value.get<double>() != 0;
  } else if (value.is_string()) {
    // Text goes through doubleValue, where non-numeric text reads as 0 and so as false.
    field = doubleValue(textOf(value)) != 0;
  } else {
    return false;
  }
  return true;
}

bool read(const nlohmann::json& value, std::optional<QVJSONArray>& field) {
  if (!value.is_array()) return false;
  field.emplace(value);
  return true;
}

bool read(const nlohmann::json& value, std::optional<std::vector<QString>>& field) {
  if (!value.is_array()) return false;
  std::vector<QString> texts;
  texts.reserve(value.size());
  for (const auto& element : value) {
    // Null elements are skipped, so [null, "a"] reads as {"a"}. An element that is neither text
    // nor a number refuses the whole list, and the field is assigned only after every element
    // reads.
    if (element.is_null()) continue;
    std::optional<QString> text;
    if (!read(element, text)) return false;
    texts.push_back(std::move(*text));
  }
  field = std::move(texts);
  return true;
}

bool readEach(const nlohmann::json& value, const std::function<bool(const nlohmann::json&)>& readElement) {
  if (!value.is_array()) return false;
  for (const auto& element : value) {
    if (!readElement(element)) return false;
  }
  return true;
}

void write(nlohmann::json& object, const char* name, const std::optional<QString>& field) {
  // toStdString encodes UTF-8, the encoding JSON text needs.
  object[name] = field ? nlohmann::json(field->toStdString()) : nlohmann::json();
}
void write(nlohmann::json& object, const char* name, quint64 field) { object[name] = field; }
void write(nlohmann::json& object, const char* name, double field) { object[name] = field; }
void write(nlohmann::json& object, const char* name, bool field) { object[name] = field; }
void write(nlohmann::json& object, const char* name, const std::optional<QVJSONArray>& field) {
  object[name] = field ? field->json() : nlohmann::json();
}

void write(nlohmann::json& object, const char* name, const std::optional<std::vector<QString>>& field) {
  if (!field) {
    object[name] = nullptr;
    return;
  }
  auto array = nlohmann::json::array();
  for (const QString& text : *field) array.push_back(text.toStdString());
  object[name] = std::move(array);
}

void writeModel(nlohmann::json& object, const char* name, const QVBaseModel* model) {
  object[name] = model ? model->toJSON() : nlohmann::json();
}

void writeModels(nlohmann::json& object, const char* name, const std::vector<const QVBaseModel*>& models) {
  auto array = nlohmann::json::array();
  // A null model pointer keeps its place in the array as null, so indices match the vector.
  for (const QVBaseModel* model : models) array.push_back(model ? model->toJSON() : nlohmann::json());
  object[name] = std::move(array);
}

const nlohmann::json* member(const nlohmann::json& object, const char* name) {
  const auto found = object.find(name);
  // A member set to null counts as absent, so the field keeps its default.
  return found == object.end() || found->is_null() ? nullptr : &*found;
}

bool isObject(const nlohmann::json& value) { return value.is_object(); }

std::size_t hash(const std::optional<QString>& field) { return field ? qHash(*field, 1) : 0; }
std::size_t hash(quint64 field) { return std::hash<quint64>{}(field); }
// 0.0 and -0.0 compare equal, so they must hash alike.
std::size_t hash(double field) { return field == 0 ? 0 : std::hash<double>{}(field); }
std::size_t hash(bool field) { return field ? 1 : 2; }
// JSON compares 1 and 1.0 equal but hashes them apart; the length is all
// that equal arrays surely share.
std::size_t hash(const std::optional<QVJSONArray>& field) { return field ? field->size() + 1 : 0; }

std::size_t hash(const std::optional<std::vector<QString>>& field) {
  if (!field) return 0;
  // Seeding with the size plus one keeps an empty list (1) apart from a missing one (0).
  std::size_t seed = field->size() + 1;
  for (const QString& text : *field) seed = combine(seed, qHash(text, 1));
  return seed;
}

std::size_t combine(std::size_t seed, std::size_t value) {
  // Mixes the value into the seed together with shifts of the seed, so the result depends on
  // order: the same texts in another order hash differently.
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace QVFieldValue
