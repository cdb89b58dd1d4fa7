/*
 * Maps the song-list filters onto request parameters, each under its field's name, and asks for
 * the answer as song models.
 */
#include "songgrid/QVSongListAPI.h"

#include "model/QVSongModel.h"

QVAPIParams QVSongListAPI::params() const {
  QVAPIParams params;
  addParam(params, QStringLiteral("tuneId"), tuneId);
  addParam(params, QStringLiteral("singerId"), singerId);
  addParam(params, QStringLiteral("keyword"), keyword);
  addParam(params, QStringLiteral("ownerId"), ownerId);
  addParam(params, QStringLiteral("eventId"), eventId);
  addParam(params, QStringLiteral("tagName"), tagName);
  addParam(params, QStringLiteral("status"), status);
  addParam(params, QStringLiteral("orderBy"), orderBy);
  addParam(params, QStringLiteral("limit"), limit);
  addParam(params, QStringLiteral("page"), page);
  return params;
}

// With the array mapping type, each element of the answer is mapped to a song model.
QVMappedClass QVSongListAPI::mappedClass() const { return QVMappedClass::of<QVSongModel>(); }
