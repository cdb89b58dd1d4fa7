/*
 * Holds one virtual singer as a plain record. Text that may be absent is kept in optional strings,
 * counters and timestamps start at 0, and its media are shared file models that stay null until
 * set. fields() pairs every member with a key of the same name. That includes isPlaying, so screen
 * state sits in the same field table as the server's data.
 */
#pragma once

#include "model/QVFileModel.h"

// A virtual singer, that is a voice library.
class QVSingerModel : public QVModel<QVSingerModel> {
 public:
  static constexpr const char* kClassName = "QVSingerModel";

  std::optional<QString> _id;
  std::optional<QString> name;
  std::optional<QString> intro;
  quint64 status = 0;
  std::shared_ptr<QVFileModel> avatar;
  std::shared_ptr<QVFileModel> background;
  std::shared_ptr<QVFileModel> sound;   // the zipped voice library
  std::shared_ptr<QVFileModel> sample;  // a sample recording
  std::optional<QVJSONArray> tags;
  quint64 type = 0;
  quint64 songCount = 0;
  double createTime = 0;
  double updateTime = 0;
  bool isPlaying = false;  // screen state: the sample is playing now

  static constexpr auto fields() {
    using M = QVSingerModel;
    return std::make_tuple(
        QVField{"_id", &M::_id}, QVField{"name", &M::name}, QVField{"intro", &M::intro},
        QVField{"status", &M::status}, QVField{"avatar", &M::avatar}, QVField{"background", &M::background},
        QVField{"sound", &M::sound}, QVField{"sample", &M::sample}, QVField{"tags", &M::tags},
        QVField{"type", &M::type}, QVField{"songCount", &M::songCount}, QVField{"createTime", &M::createTime},
        QVField{"updateTime", &M::updateTime}, QVField{"isPlaying", &M::isPlaying});
  }
};
