#pragma once

#include "model/QVModelFields.h"

// A file kept by the storage service (covers, avatars, audio, backing tracks,
// notes files, voice libraries, samples). The creation flow also makes file
// models for local files, holding the local path in `url`.
class QVFileModel : public QVModel<QVFileModel> {
 public:
  static constexpr const char* kClassName = "QVFileModel";

  std::optional<QString> _id;
  std::optional<QString> url;
  quint64 status = 0;
  std::optional<QString> hostname;
  std::optional<QString> name;
  std::optional<QString> path;
  quint64 size = 0;
  double createTime = 0;
  bool isGif = false;

  static constexpr auto fields() {
    using M = QVFileModel;
    return std::make_tuple(QVField{"_id", &M::_id}, QVField{"url", &M::url}, QVField{"status", &M::status},
                           QVField{"hostname", &M::hostname}, QVField{"name", &M::name},
                           QVField{"path", &M::path}, QVField{"size", &M::size},
                           QVField{"createTime", &M::createTime}, QVField{"isGif", &M::isGif});
  }
};
