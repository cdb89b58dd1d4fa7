#pragma once

#include "network/QVBaseAPI.h"

// The three requests of signing in by SMS code, in the order they are sent.
// Each is a POST; a number parameter of 0 and a missing text are left out.

// "common/vcode": asks the server to text a code to `mobile`. `time` counts
// the codes this screen has had sent, this one included.
class QVCommonVcodeAPI : public QVBaseAPI {
 public:
  quint64 code = 0;  // the calling code
  std::optional<QString> mobile;
  quint64 time = 0;

  QVRequestMethod requestMethod() const override { return QVRequestMethodPOST; }
  QString apiPath() const override { return QStringLiteral("common/vcode"); }
  QVAPIParams params() const override;
  QVMappedClass mappedClass() const override;
};

// "common/verify_vcode": turns the typed code and the code request's token
// into a sign-in token.
class QVCommonVerifyVcodeAPI : public QVBaseAPI {
 public:
  quint64 code = 0;
  std::optional<QString> mobile;
  std::optional<QString> vcode;
  std::optional<QString> token;

  QVRequestMethod requestMethod() const override { return QVRequestMethodPOST; }
  QString apiPath() const override { return QStringLiteral("common/verify_vcode"); }
  QVAPIParams params() const override;
  QVMappedClass mappedClass() const override;
};

// "user/login": the user and its session for the number and the code check's
// token.
class QVUserLoginAPI : public QVBaseAPI {
 public:
  std::optional<QString> mobile;
  std::optional<QString> token;

  QVRequestMethod requestMethod() const override { return QVRequestMethodPOST; }
  QString apiPath() const override { return QStringLiteral("user/login"); }
  QVAPIParams params() const override;
  QVMappedClass mappedClass() const override;
};
