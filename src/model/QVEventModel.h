/*
 * Declares the event model. Its field list, in declaration order, gives the JSON member names and
 * the order in which fields are read, written, compared and hashed through QVModel.
 */
#pragma once

#include "model/QVFileModel.h"

// An event: a song-writing campaign.
class QVEventModel : public QVModel<QVEventModel> {
 public:
  static constexpr const char* kClassName = "QVEventModel";

  std::optional<QString> _id;
  std::optional<QString> name;
  std::optional<QString> intro;
  quint64 status = 0;
  // Read from a nested JSON object by QVFileModel's own rules; an object it refuses makes the
  // whole event yield no model.
  std::shared_ptr<QVFileModel> cover;
  quint64 ownerType = 0;
  std::optional<QString> ownerId;
  quint64 songCount = 0;
  double createTime = 0;
  double updateTime = 0;

  static constexpr auto fields() {
    using M = QVEventModel;
    return std::make_tuple(QVField{"_id", &M::_id}, QVField{"name", &M::name}, QVField{"intro", &M::intro},
                           QVField{"status", &M::status}, QVField{"cover", &M::cover},
                           QVField{"ownerType", &M::ownerType}, QVField{"ownerId", &M::ownerId},
                           QVField{"songCount", &M::songCount}, QVField{"createTime", &M::createTime},
                           QVField{"updateTime", &M::updateTime});
  }
};
