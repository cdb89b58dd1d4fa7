#pragma once

#include "model/QVBaseModel.h"

#include <functional>
#include <memory>
#include <type_traits>

// The class a request maps its "result" into: a model class, the string
// class, or none (the request maps no object or array result).
//   QVMappedClass mappedClass() const override { return QVMappedClass::of<QVUserModel>(); }
class QVMappedClass {
 public:
  using Factory = std::function<std::shared_ptr<QVBaseModel>(const nlohmann::json&)>;

  // No class: every object or array result maps to nothing.
  static QVMappedClass none() { return QVMappedClass(Kind::None, {}); }
  // The string class: texts pass, objects make no model.
  static QVMappedClass string() { return QVMappedClass(Kind::String, {}); }
  // A model class; objects are made with QVModelFromJSON<T>.
  template <class T>
  static QVMappedClass of() {
    static_assert(std::is_base_of_v<QVBaseModel, T>, "a mapped class is a model class");
    return QVMappedClass(Kind::Model, [](const nlohmann::json& object) -> std::shared_ptr<QVBaseModel> {
      return QVModelFromJSON<T>(object);
    });
  }

  bool isNone() const { return kind_ == Kind::None; }
  bool isString() const { return kind_ == Kind::String; }
  bool isModel() const { return kind_ == Kind::Model; }

  // The model made from a JSON object, or nullptr when it cannot be made
  // (always for the string class and for none).
  std::shared_ptr<QVBaseModel> makeModel(const nlohmann::json& object) const {
    return factory_ ? factory_(object) : nullptr;
  }

 private:
  enum class Kind { None, String, Model };
  QVMappedClass(Kind kind, Factory factory) : kind_(kind), factory_(std::move(factory)) {}

  Kind kind_;
  Factory factory_;
};
