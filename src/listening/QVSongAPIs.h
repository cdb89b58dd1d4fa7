#pragma once

#include "listening/QVPageObjectAPIs.h"

// "song/<id>": one QVSongModel.
class QVSongAPI : public QVPageObjectAPI {
 public:
  QVMappedClass mappedClass() const override;

 protected:
  QString kind() const override { return QStringLiteral("song"); }
};

// POST "song/<id>/<action>": what a listener does to a song.
class QVSongActionAPI : public QVSongAPI {
 public:
  QVRequestMethod requestMethod() const override { return QVRequestMethodPOST; }
  QString apiPath() const override;

 protected:
  virtual QString action() const = 0;
};

// "song/<id>/vote": one QVVoteModel.
class QVSongVoteAPI : public QVSongActionAPI {
 public:
  QVMappedClass mappedClass() const override;

 protected:
  QString action() const override { return QStringLiteral("vote"); }
};

// "song/<id>/unvote": one QVVoteModel.
class QVSongUnvoteAPI : public QVSongVoteAPI {
 protected:
  QString action() const override { return QStringLiteral("unvote"); }
};

// "song/<id>/report": one QVSuccessModel.
class QVSongReportAPI : public QVSongActionAPI {
 public:
  QVMappedClass mappedClass() const override;

 protected:
  QString action() const override { return QStringLiteral("report"); }
};
