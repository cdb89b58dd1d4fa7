#pragma once

#include "network/QVBaseAPI.h"

// "common/config": the configuration under `key` (the home banners under
// "index_banner"), an array of QVBannerModel.
class QVCommonConfigAPI : public QVBaseAPI {
 public:
  std::optional<QString> key;

  QString apiPath() const override { return QStringLiteral("common/config"); }
  QVAPIParams params() const override;
  QVMappedClass mappedClass() const override;
  QVMappingType mappingType() const override { return QVMappingTypeArray; }
};
