#pragma once

#include "network/QVBaseAPI.h"

// GET "bullet": the bullets of one block of a song, an array of
// QVBulletModel. "page" and "block" always go; "songId" only when set,
// "limit" only when not 0.
class QVBulletListAPI : public QVBaseAPI {
 public:
  std::optional<QString> songId;
  quint64 block = 0;
  quint64 limit = 0;
  quint64 page = 0;

  QString apiPath() const override { return QStringLiteral("bullet"); }
  QVAPIParams params() const override;
  QVMappedClass mappedClass() const override;
  QVMappingType mappingType() const override { return QVMappingTypeArray; }
};

// POST "bullet": sends a bullet comment; the answer is the stored bullet.
class QVBulletCreateAPI : public QVBaseAPI {
 public:
  std::optional<QString> content;
  std::optional<QString> songId;
  qint64 timepoint = 0;  // milliseconds into the song

  QVRequestMethod requestMethod() const override { return QVRequestMethodPOST; }
  QString apiPath() const override { return QStringLiteral("bullet"); }
  QVAPIParams params() const override;
  QVMappedClass mappedClass() const override;
};
