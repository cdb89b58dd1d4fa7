/*
 * Returns the backing track, first appending ".mp3" in place to an extensionless name.
 */
#include "model/QVTuneModel.h"

std::shared_ptr<QVFileModel> QVTuneModel::bgm() const {
  if (bgm_ && bgm_->name) {
    QString& name = *bgm_->name;
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0 || dot == name.size() - 1) name += QStringLiteral(".mp3");
  }
  return bgm_;
}
