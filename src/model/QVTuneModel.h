#pragma once

#include "model/QVUserModel.h"

// A tune to write lyrics for.
class QVTuneModel : public QVModel<QVTuneModel> {
 public:
  static constexpr const char* kClassName = "QVTuneModel";

  std::optional<QString> _id;
  std::shared_ptr<QVFileModel> cover;
  std::optional<QString> name;
  std::optional<QString> originalSinger;
  quint64 status = 0;
  std::shared_ptr<QVFileModel> notes;  // read by the synthesis engine
  quint64 difficulty = 0;              // 1 to 5
  std::optional<QString> lrc;          // timed lyric text of the tune's words
  std::shared_ptr<QVFileModel> mv;
  quint64 ownerType = 0;
  std::shared_ptr<QVUserModel> owner;
  std::optional<QVJSONArray> tags;
  quint64 songCount = 0;
  double createTime = 0;
  double updateTime = 0;

  // The backing track. Its file is stored under its name, and players and
  // decoders tell the format by the extension: a name without one (nothing
  // after a last ".") gets ".mp3" appended, and keeps it.
  std::shared_ptr<QVFileModel> bgm() const;
  void setBgm(std::shared_ptr<QVFileModel> file) { bgm_ = std::move(file); }

  static constexpr auto fields() {
    using M = QVTuneModel;
    return std::make_tuple(
        QVField{"_id", &M::_id}, QVField{"cover", &M::cover}, QVField{"name", &M::name},
        QVField{"originalSinger", &M::originalSinger}, QVField{"status", &M::status},
        QVField{"notes", &M::notes}, QVField{"bgm", &M::bgm_}, QVField{"difficulty", &M::difficulty},
        QVField{"lrc", &M::lrc}, QVField{"mv", &M::mv}, QVField{"ownerType", &M::ownerType},
        QVField{"owner", &M::owner}, QVField{"tags", &M::tags}, QVField{"songCount", &M::songCount},
        QVField{"createTime", &M::createTime}, QVField{"updateTime", &M::updateTime});
  }

 private:
  std::shared_ptr<QVFileModel> bgm_;
};
