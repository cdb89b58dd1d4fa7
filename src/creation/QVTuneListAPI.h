#pragma once

#include "network/QVBaseAPI.h"

// GET "tune": one page of tunes, an array of QVTuneModel. Texts are sent
// when set, numbers when not 0 (so the first page carries no "page").
class QVTuneListAPI : public QVBaseAPI {
 public:
  std::optional<QString> keyword;
  std::optional<QString> orderBy;
  quint64 difficulty = 0;  // 0 = any
  quint64 limit = 0;
  quint64 page = 0;

  QString apiPath() const override { return QStringLiteral("tune"); }
  QVAPIParams params() const override;
  QVMappedClass mappedClass() const override;
  QVMappingType mappingType() const override { return QVMappingTypeArray; }
};
