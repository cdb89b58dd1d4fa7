#pragma once

#include "network/QVBaseAPI.h"

// GET "singer": one page of singers, an array of QVSingerModel. Texts are
// sent when set, numbers when not 0 (so the first page carries no "page").
class QVSingerListAPI : public QVBaseAPI {
 public:
  std::optional<QString> keyword;
  std::optional<QString> ownerId;
  quint64 type = 0;
  std::optional<QString> orderBy;
  quint64 limit = 0;
  quint64 page = 0;

  QString apiPath() const override { return QStringLiteral("singer"); }
  QVAPIParams params() const override;
  QVMappedClass mappedClass() const override;
  QVMappingType mappingType() const override { return QVMappingTypeArray; }
};
