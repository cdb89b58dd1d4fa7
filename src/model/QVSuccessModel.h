#pragma once

#include "model/QVModelFields.h"

// The answer of requests that only confirm.
class QVSuccessModel : public QVModel<QVSuccessModel> {
 public:
  static constexpr const char* kClassName = "QVSuccessModel";

  bool success = false;

  static constexpr auto fields() { return std::make_tuple(QVField{"success", &QVSuccessModel::success}); }
};
