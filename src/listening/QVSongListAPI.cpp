/*
 * Turns the song list request's filters into query parameters. A text filter goes in only when it
 * is set, and a number only when it is nonzero, so a zero status, limit or page is left out.
 * Replies map to song models.
 */
#include "listening/QVSongListAPI.h"

#include "model/QVSongModel.h"

namespace {

void addText(QVAPIParams& params, const char* name, const std::optional<QString>& value) {
  if (value) params.emplace(QString::fromLatin1(name), *value);
}

void addNumber(QVAPIParams& params, const char* name, quint64 value) {
  if (value != 0) params.emplace(QString::fromLatin1(name), QString::number(value));
}

}  // namespace

QVAPIParams QVSongListAPI::params() const {
  QVAPIParams params;
  addText(params, "tuneId", tuneId);
  addText(params, "singerId", singerId);
  addText(params, "keyword", keyword);
  addText(params, "ownerId", ownerId);
  addText(params, "eventId", eventId);
  addText(params, "tagName", tagName);
  addNumber(params, "status", status);
  addText(params, "orderBy", orderBy);
  addNumber(params, "limit", limit);
  addNumber(params, "page", page);
  return params;
}

QVMappedClass QVSongListAPI::mappedClass() const { return QVMappedClass::of<QVSongModel>(); }
