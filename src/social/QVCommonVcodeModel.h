#pragma once

#include "model/QVModelFields.h"

// The answer to a code request: how long before another code may be asked
// for, and the token that the code check needs.
class QVCommonVcodeModel : public QVModel<QVCommonVcodeModel> {
 public:
  static constexpr const char* kClassName = "QVCommonVcodeModel";

  quint64 seconds = 0;
  std::optional<QString> token;

  static constexpr auto fields() {
    using M = QVCommonVcodeModel;
    return std::make_tuple(QVField{"seconds", &M::seconds}, QVField{"token", &M::token});
  }
};

// The answer to a code check: the token that signs in.
class QVCommonVerifyVcodeModel : public QVModel<QVCommonVerifyVcodeModel> {
 public:
  static constexpr const char* kClassName = "QVCommonVerifyVcodeModel";

  std::optional<QString> token;

  static constexpr auto fields() {
    return std::make_tuple(QVField{"token", &QVCommonVerifyVcodeModel::token});
  }
};
