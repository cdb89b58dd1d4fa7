/*
 * Fills in the user edit request: the path comes from the user id, the parameters come from the
 * builder, and the answer maps to QVUserModel.
 */
#include "social/QVUserEditAPI.h"

#include "model/QVUserModel.h"
#include "network/QVUserAPI.h"
#include "social/QVAPIParamsBuilder.h"

QString QVUserEditAPI::apiPath() const { return QVUserAPI::userPath(_id); }

QVAPIParams QVUserEditAPI::params() const {
  return QVAPIParamsBuilder()
      .text(QStringLiteral("nickname"), nickname)
      .text(QStringLiteral("intro"), intro)
      .number(QStringLiteral("gender"), gender)
      .text(QStringLiteral("avatarPath"), avatarPath)
      .text(QStringLiteral("backgroudPath"), backgroudPath)
      .build();
}

QVMappedClass QVUserEditAPI::mappedClass() const { return QVMappedClass::of<QVUserModel>(); }
