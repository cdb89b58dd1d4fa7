/*
 * Builds in-memory models for the creation tests: a file model, and a tune and a singer whose
 * files are file models with ids derived from the owner's id. A helper writes a file after
 * creating its folders. Only the fields the fixtures set are filled.
 */
#pragma once

#include "model/QVFileModel.h"
#include "model/QVSingerModel.h"
#include "model/QVTuneModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <memory>

namespace tunora::test {

inline std::shared_ptr<QVFileModel> fileModel(const QString& id, const QString& name, const QString& url = {},
                                              quint64 size = 0) {
  auto file = std::make_shared<QVFileModel>();
  file->_id = id;
  file->name = name;
  // An empty url leaves the model's own url untouched instead of assigning an empty string.
  if (!url.isEmpty()) file->url = url;
  file->size = size;
  return file;
}

// A tune whose backing track and notes file are "<id>-bgm/bgm.mp3" and
// "<id>-notes/notes.n".
inline std::shared_ptr<QVTuneModel> tuneFixture(const QString& id,
                                                const QString& name = QStringLiteral("小星星")) {
  // For id "t1" the backing track gets id "t1-bgm" and the notes get "t1-notes", each with size 0
  // and no url set. The track goes through setBgm while the notes are assigned directly.
  auto tune = std::make_shared<QVTuneModel>();
  tune->_id = id;
  tune->name = name;
  tune->lrc = QStringLiteral("[00:01.00]一闪一闪亮晶晶");
  tune->setBgm(fileModel(id + QStringLiteral("-bgm"), QStringLiteral("bgm.mp3")));
  tune->notes = fileModel(id + QStringLiteral("-notes"), QStringLiteral("notes.n"));
  return tune;
}

// A singer whose voice library archive is "<id>-sound/voice.zip".
inline std::shared_ptr<QVSingerModel> singerFixture(const QString& id,
                                                    const QString& name = QStringLiteral("小薇")) {
  auto singer = std::make_shared<QVSingerModel>();
  singer->_id = id;
  singer->name = name;
  singer->sound = fileModel(id + QStringLiteral("-sound"), QStringLiteral("voice.zip"));
  return singer;
}

inline bool writeFile(const QString& path, const QByteArray& content = "data") {
  // Missing parent folders are created first. The result of mkpath is not checked, so a failure
  // shows up as the open failing.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  // True only if the file opened and every byte was written. The file closes when it leaves scope.
  return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

}  // namespace tunora::test
