#pragma once

#include "model/QVModelFields.h"
#include "model/QVUserModel.h"

// A bullet comment: a short text bound to a time point of a song.
class QVBulletModel : public QVModel<QVBulletModel> {
 public:
  static constexpr const char* kClassName = "QVBulletModel";

  std::optional<QString> _id;
  std::optional<QString> content;
  quint64 status = 0;
  std::optional<QString> songId;
  std::shared_ptr<QVUserModel> owner;
  double createTime = 0;
  double updateTime = 0;

  // The server counts in milliseconds; the app reads seconds.
  double timepoint() const { return timepointMilliseconds_ / 1000.0; }
  void setTimepoint(double milliseconds) { timepointMilliseconds_ = milliseconds; }

  static constexpr auto fields() {
    using M = QVBulletModel;
    return std::make_tuple(QVField{"_id", &M::_id}, QVField{"content", &M::content},
                           QVField{"timepoint", &M::timepointMilliseconds_}, QVField{"status", &M::status},
                           QVField{"songId", &M::songId}, QVField{"owner", &M::owner},
                           QVField{"createTime", &M::createTime}, QVField{"updateTime", &M::updateTime});
  }

 private:
  double timepointMilliseconds_ = 0;
};
