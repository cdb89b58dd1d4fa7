#pragma once

#include "model/QVModelFields.h"

// The answer of the device registration: the push token it echoes.
class QVDeviceModel : public QVModel<QVDeviceModel> {
 public:
  static constexpr const char* kClassName = "QVDeviceModel";

  std::optional<QString> token;

  static constexpr auto fields() { return std::make_tuple(QVField{"token", &QVDeviceModel::token}); }
};
