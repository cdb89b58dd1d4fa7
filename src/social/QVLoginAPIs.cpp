/*
 * Builds the form parameters of the three sign-in requests with QVAPIParamsBuilder and names the
 * model each answer maps to. A zero calling code or count, or an unset text, is left out of the
 * request.
 */
#include "social/QVLoginAPIs.h"

#include "social/QVAPIParamsBuilder.h"
#include "social/QVCommonVcodeModel.h"
#include "social/QVUserLoginModel.h"

// The login screen sends its successful-request count plus one as time, so the first request sends
// 1 and a refused request is retried with the same value.
QVAPIParams QVCommonVcodeAPI::params() const {
  return QVAPIParamsBuilder()
      .number(QStringLiteral("code"), code)
      .text(QStringLiteral("mobile"), mobile)
      .number(QStringLiteral("time"), time)
      .build();
}

QVMappedClass QVCommonVcodeAPI::mappedClass() const { return QVMappedClass::of<QVCommonVcodeModel>(); }

QVAPIParams QVCommonVerifyVcodeAPI::params() const {
  return QVAPIParamsBuilder()
      .number(QStringLiteral("code"), code)
      .text(QStringLiteral("mobile"), mobile)
      .text(QStringLiteral("vcode"), vcode)
      .text(QStringLiteral("token"), token)
      .build();
}

QVMappedClass QVCommonVerifyVcodeAPI::mappedClass() const {
  return QVMappedClass::of<QVCommonVerifyVcodeModel>();
}

QVAPIParams QVUserLoginAPI::params() const {
  return QVAPIParamsBuilder()
      .text(QStringLiteral("mobile"), mobile)
      .text(QStringLiteral("token"), token)
      .build();
}

// The answer carries the user and a new-account flag, which the login screen copies onto the user
// before storing it.
QVMappedClass QVUserLoginAPI::mappedClass() const { return QVMappedClass::of<QVUserLoginModel>(); }
