#pragma once

#include "model/QVUserModel.h"

// The answer to a sign-in: the user with its session, and whether the
// account still has to complete its profile.
class QVUserLoginModel : public QVModel<QVUserLoginModel> {
 public:
  static constexpr const char* kClassName = "QVUserLoginModel";

  bool isNew = false;
  std::shared_ptr<QVUserModel> user;

  static constexpr auto fields() {
    using M = QVUserLoginModel;
    return std::make_tuple(QVField{"isNew", &M::isNew}, QVField{"user", &M::user});
  }
};
