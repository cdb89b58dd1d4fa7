#include "creation/QVSongCreateHelper.h"

#include "platform/FilePlaces.h"
#include "platform/PathSegment.h"

#include <QFileInfo>

namespace {

bool isFile(const std::optional<QString>& path) { return path && QFileInfo(*path).isFile(); }

}  // namespace

QVSongCreateHelper& QVSongCreateHelper::shared() {
  static QVSongCreateHelper helper;
  return helper;
}

void QVSongCreateHelper::setTune(std::shared_ptr<QVTuneModel> tune) {
  if (!tune) return;
  tune_ = std::move(tune);
  lyric = tune_->lrc;
}

void QVSongCreateHelper::setSinger(std::shared_ptr<QVSingerModel> singer) {
  if (!singer) return;
  singer_ = std::move(singer);
}

void QVSongCreateHelper::clear() {
  tune_.reset();
  singer_.reset();
  eventId.reset();
  lyric.reset();
  editLyric.reset();
  editLyrics.clear();
  audio.reset();
  coverImage = QImage();
  hasShowDownloadPregress = false;
}

QString QVSongCreateHelper::tuneDirectoryPath() {
  return platform::FilePlaces::dataFolder() + QStringLiteral("/tune");
}

QString QVSongCreateHelper::singerDirectoryPath() {
  return platform::FilePlaces::dataFolder() + QStringLiteral("/sound");
}

std::optional<QString> QVSongCreateHelper::downloadedFilePath(const QString& folder,
                                                              const QVFileModel* file) {
  if (file == nullptr || !file->_id || !file->name) return std::nullopt;
  if (!platform::isSafePathSegment(*file->_id) || !platform::isSafePathSegment(*file->name))
    return std::nullopt;
  return folder + QLatin1Char('/') + *file->_id + QLatin1Char('/') + *file->name;
}

std::optional<QString> QVSongCreateHelper::bgmPath() const {
  if (!tune_) return std::nullopt;
  return downloadedFilePath(tuneDirectoryPath(), tune_->bgm().get());
}

std::optional<QString> QVSongCreateHelper::notesPath() const {
  if (!tune_) return std::nullopt;
  return downloadedFilePath(tuneDirectoryPath(), tune_->notes.get());
}

std::optional<QString> QVSongCreateHelper::singerLibraryPath() const {
  if (!singer_ || !singer_->sound || !singer_->sound->_id) return std::nullopt;
  const QString& id = *singer_->sound->_id;
  if (!platform::isSafePathSegment(id)) return std::nullopt;
  return singerDirectoryPath() + QLatin1Char('/') + id;
}

std::optional<QString> QVSongCreateHelper::infPath() const {
  const auto folder = singerLibraryPath();
  if (!folder) return std::nullopt;
  return *folder + QStringLiteral("/inf.n");
}

std::optional<QString> QVSongCreateHelper::voicePath() const {
  const auto folder = singerLibraryPath();
  if (!folder) return std::nullopt;
  return *folder + QStringLiteral("/voice.n");
}

bool QVSongCreateHelper::isTuneAvailable() const { return isFile(notesPath()) && isFile(bgmPath()); }

bool QVSongCreateHelper::isSingerAvailable() const { return isFile(infPath()) && isFile(voicePath()); }
