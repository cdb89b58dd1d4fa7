#pragma once

#include "network/QVBaseAPI.h"

// GET "song": one page of songs, an array of QVSongModel. Each filter is
// sent only when set (texts) or not 0 (numbers, as decimal text); so the
// first page (0) carries no "page".
class QVSongListAPI : public QVBaseAPI {
 public:
  std::optional<QString> tuneId;
  std::optional<QString> singerId;
  std::optional<QString> keyword;
  std::optional<QString> ownerId;
  std::optional<QString> eventId;
  std::optional<QString> tagName;
  quint64 status = 0;
  std::optional<QString> orderBy;
  quint64 limit = 0;
  quint64 page = 0;

  QString apiPath() const override { return QStringLiteral("song"); }
  QVAPIParams params() const override;
  QVMappedClass mappedClass() const override;
  QVMappingType mappingType() const override { return QVMappingTypeArray; }
};
