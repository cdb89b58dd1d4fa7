/*
 * Holds one published song and links it to the singer that voices it, the tune it is sung to and
 * the user who owns it. Each of these links is a shared model object that stays null until set.
 * Text fields are optional so that an absent value and an empty string stay apart. Counts, the
 * vote flag and the times default to 0 or false. fields() pairs every member with a key of the
 * same name, with tagNames listed beside tags.
 */
#pragma once

#include "model/QVSingerModel.h"
#include "model/QVTuneModel.h"
#include "model/QVUserModel.h"

// A published song.
class QVSongModel : public QVModel<QVSongModel> {
 public:
  static constexpr const char* kClassName = "QVSongModel";

  std::optional<QString> _id;
  std::optional<QString> name;
  std::optional<QString> intro;
  bool hasVoted = false;
  quint64 voteCount = 0;
  quint64 status = 0;
  quint64 playCount = 0;
  quint64 bulletCount = 0;
  std::shared_ptr<QVFileModel> cover;
  std::shared_ptr<QVFileModel> audio;  // the mixed song
  std::shared_ptr<QVFileModel> video;
  std::optional<QString> lrc;  // timed lyric text of the song
  std::optional<QVJSONArray> tags;
  std::shared_ptr<QVSingerModel> singer;
  std::shared_ptr<QVTuneModel> tune;
  std::shared_ptr<QVUserModel> owner;
  double createTime = 0;
  double updateTime = 0;
  std::optional<std::vector<QString>> tagNames;

  static constexpr auto fields() {
    using M = QVSongModel;
    return std::make_tuple(
        QVField{"_id", &M::_id}, QVField{"name", &M::name}, QVField{"intro", &M::intro},
        QVField{"hasVoted", &M::hasVoted}, QVField{"voteCount", &M::voteCount}, QVField{"status", &M::status},
        QVField{"playCount", &M::playCount}, QVField{"bulletCount", &M::bulletCount},
        QVField{"cover", &M::cover}, QVField{"audio", &M::audio}, QVField{"video", &M::video},
        QVField{"lrc", &M::lrc}, QVField{"tags", &M::tags}, QVField{"singer", &M::singer},
        QVField{"tune", &M::tune}, QVField{"owner", &M::owner}, QVField{"createTime", &M::createTime},
        QVField{"updateTime", &M::updateTime}, QVField{"tagNames", &M::tagNames});
  }
};
