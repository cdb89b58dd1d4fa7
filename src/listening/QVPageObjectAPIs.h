#pragma once

#include "network/QVBaseAPI.h"

// GET "<kind>/<id>" for the one tune, singer or event a page shows. The id
// is escaped, "." and ".." too: it comes from a route that anyone can open.
class QVPageObjectAPI : public QVBaseAPI {
 public:
  std::optional<QString> _id;

  QString apiPath() const override;

 protected:
  virtual QString kind() const = 0;
};

// "tune/<id>": one QVTuneModel.
class QVTuneAPI : public QVPageObjectAPI {
 public:
  QVMappedClass mappedClass() const override;

 protected:
  QString kind() const override { return QStringLiteral("tune"); }
};

// "singer/<id>": one QVSingerModel.
class QVSingerAPI : public QVPageObjectAPI {
 public:
  QVMappedClass mappedClass() const override;

 protected:
  QString kind() const override { return QStringLiteral("singer"); }
};

// "event/<id>": one QVEventModel.
class QVEventAPI : public QVPageObjectAPI {
 public:
  QVMappedClass mappedClass() const override;

 protected:
  QString kind() const override { return QStringLiteral("event"); }
};
