/*
 * Builds the publish request's parameters from a table of names and optional fields, adding each
 * set field under its name, and maps the answer to QVSongModel.
 */
#include "creation/QVSongCreateAPI.h"

#include "model/QVSongModel.h"

QVAPIParams QVSongCreateAPI::params() const {
  QVAPIParams params;
  const std::pair<const char*, const std::optional<QString>*> fields[] = {
      {"name", &_name}, {"intro", &intro},   {"coverPath", &coverPath}, {"audioPath", &audioPath},
      {"lrc", &lrc},    {"tuneId", &tuneId}, {"singerId", &singerId},   {"eventId", &eventId},
  };
  for (const auto& [name, value] : fields) {
    if (*value) params.emplace(QString::fromLatin1(name), **value);
  }
  return params;
}

QVMappedClass QVSongCreateAPI::mappedClass() const { return QVMappedClass::of<QVSongModel>(); }
