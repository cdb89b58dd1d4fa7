#pragma once

#include "network/QVBaseAPI.h"

// POST "common/include_tune": asks the operators to add a missing tune;
// answers one QVSuccessModel. Each name is sent when set.
class QVCommonIncludeTuneAPI : public QVBaseAPI {
 public:
  std::optional<QString> tuneName;
  std::optional<QString> singerName;

  QVRequestMethod requestMethod() const override { return QVRequestMethodPOST; }
  QString apiPath() const override { return QStringLiteral("common/include_tune"); }
  QVAPIParams params() const override;
  QVMappedClass mappedClass() const override;
};
