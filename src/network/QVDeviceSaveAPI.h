#pragma once

#include "network/QVBaseAPI.h"

// "device": registers this installation (and its push token, when there is
// one); answers one QVDeviceModel echoing the token.
class QVDeviceSaveAPI : public QVBaseAPI {
 public:
  std::optional<QString> token;

  QVRequestMethod requestMethod() const override { return QVRequestMethodPOST; }
  QString apiPath() const override { return QStringLiteral("device"); }
  QVAPIParams params() const override;
  QVMappedClass mappedClass() const override;
};
