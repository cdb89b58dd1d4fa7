#pragma once

#include "model/QVBaseModel.h"

#include <QString>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

// What a request hands to its callbacks once the answer's "result" has been
// mapped. It is exactly one of:
//   nothing   no result, or one of a kind the request does not map
//   a text    a text "result" passes unchanged (the upload token arrives so)
//   a model   one object mapped to the request's model class
//   an array  in order: models, or texts when the class is the string class
//
// Screens read it through the typed helpers, which answer empty when the
// result is of another shape or class:
//   api->setCompletionHandler([](const QVMappedResponse& result) {
//     auto banners = result.objects<QVBannerModel>();
//     auto user = result.object<QVUserModel>();
//     std::optional<QString> token = result.text();
//   });
class QVMappedResponse {
 public:
  using Element = std::variant<std::shared_ptr<QVBaseModel>, QString>;
  using Array = std::vector<Element>;
  using Value = std::variant<std::monostate, QString, std::shared_ptr<QVBaseModel>, Array>;

  QVMappedResponse() = default;
  explicit QVMappedResponse(Value value) : value_(std::move(value)) {}

  const Value& value() const { return value_; }
  bool isNone() const { return std::holds_alternative<std::monostate>(value_); }
  bool isArray() const { return std::holds_alternative<Array>(value_); }

  // The text result, or nullopt.
  std::optional<QString> text() const;
  // The one-object result as a T, or nullptr.
  template <class T>
  std::shared_ptr<T> object() const;
  // The array result's elements that are T models, in order (empty when the
  // result is not an array).
  template <class T>
  std::vector<std::shared_ptr<T>> objects() const;
  // The array result's model elements, in order.
  std::vector<std::shared_ptr<QVBaseModel>> models() const { return objects<QVBaseModel>(); }
  // The array result's text elements, in order.
  std::vector<QString> texts() const;
  // The array result as it is (empty when the result is not an array).
  const Array& array() const;

 private:
  Value value_;
};

template <class T>
std::shared_ptr<T> QVMappedResponse::object() const {
  const auto* model = std::get_if<std::shared_ptr<QVBaseModel>>(&value_);
  return model ? std::dynamic_pointer_cast<T>(*model) : nullptr;
}

template <class T>
std::vector<std::shared_ptr<T>> QVMappedResponse::objects() const {
  std::vector<std::shared_ptr<T>> result;
  for (const Element& element : array()) {
    if (const auto* model = std::get_if<std::shared_ptr<QVBaseModel>>(&element)) {
      if (auto typed = std::dynamic_pointer_cast<T>(*model)) result.push_back(std::move(typed));
    }
  }
  return result;
}
