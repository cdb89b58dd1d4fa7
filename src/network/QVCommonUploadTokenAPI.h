#pragma once

#include "network/QVBaseAPI.h"

// "common/upload_token": the storage upload token for `bucket` (and `path`,
// when set), answered as a text.
class QVCommonUploadTokenAPI : public QVBaseAPI {
 public:
  QString bucket;
  std::optional<QString> path;

  QString apiPath() const override { return QStringLiteral("common/upload_token"); }
  QVAPIParams params() const override;
  QVMappedClass mappedClass() const override { return QVMappedClass::string(); }
};
