#include "creation/QVSongPublisher.h"

#include "creation/QVSongCreateAPI.h"
#include "creation/QVSongCreateHelper.h"
#include "model/QVSongModel.h"
#include "services/QVQiniuUploadHelper.h"

#include <QFileInfo>

QVSongRelease QVSongRelease::fromState(const QVSongCreateHelper& state, const QString& name,
                                       const QString& intro) {
  QVSongRelease release;
  release.name = name;
  release.intro = intro;
  release.cover = state.coverImage;
  // Only the whole-song mix is published, never a missing or unfinished one.
  if (state.hasMixed && state.audio && state.audio->url && QFileInfo(*state.audio->url).isFile())
    release.audioPath = state.audio->url;
  release.lines = state.editLyrics();
  if (state.tune()) release.tuneId = state.tune()->_id;
  if (state.singer()) release.singerId = state.singer()->_id;
  release.eventId = state.eventId;
  return release;
}

QVSongPublisher::QVSongPublisher(const QVQiniuUploadHelper& uploader) : uploader_(uploader) {}

QVSongPublisher::Failure QVSongPublisher::noMix() {
  return Failure{QStringLiteral("歌曲合成失败，请重试"), QStringLiteral("歌曲未合成")};
}

QString QVSongPublisher::coverSource(const QImage& cover) { return QString::number(cover.cacheKey()); }

bool QVSongPublisher::publish(QVSongRelease release, ProgressHandler progress, OutcomeHandler outcome) {
  if (isPublishing()) return false;
  ++attempt_;
  release_ = std::move(release);
  progress_ = std::move(progress);
  outcome_ = std::move(outcome);
  forgetChangedFiles();
  if (cover_.key && audio_.key) {
    submit();
  } else {
    upload();
  }
  return true;
}

// A key stands for the file it was uploaded from; a song that now has
// another cover or another mix (made again) uploads that.
void QVSongPublisher::forgetChangedFiles() {
  if (cover_.source != coverSource(release_.cover)) cover_ = {std::nullopt, coverSource(release_.cover)};
  const QString audio = release_.audioPath.value_or(QString());
  if (audio_.source != audio) audio_ = {std::nullopt, audio};
}

void QVSongPublisher::upload() {
  if (!audio_.key && !release_.audioPath) {
    finish(noMix());
    return;
  }
  stage_ = Stage::PreparingUploads;
  report({Stage::PreparingUploads});
  const quint64 attempt = attempt_;
  // The uploader reports through requests_: on the main thread, and only
  // while this publisher lives.
  const auto failure = [this, attempt](const QVAPIError& error) { uploadFailed(attempt, error); };
  // A stored file counts for later attempts too: its key is kept even when
  // its own attempt has ended, as long as the song still has that file.
  const auto keep = [this, attempt](Stored QVSongPublisher::*slot) {
    return [this, attempt, slot, source = (this->*slot).source](const QString& key) {
      Stored& stored = this->*slot;
      if (!stored.key && stored.source == source) stored.key = key;
      uploaded(attempt);
    };
  };
  const auto progress = [this, attempt](double fraction) { audioProgress(attempt, fraction); };
  if (!cover_.key) {
    uploader_.uploadImage(requests_, release_.cover, kPictureBucket, keep(&QVSongPublisher::cover_), failure);
  }
  if (!audio_.key) {
    uploader_.uploadAudioWithPath(requests_, *release_.audioPath, kMediaBucket,
                                  keep(&QVSongPublisher::audio_), failure, progress);
  }
}

void QVSongPublisher::audioProgress(quint64 attempt, double fraction) {
  if (!runs(attempt) || stage_ == Stage::Publishing) return;
  stage_ = Stage::UploadingAudio;
  report({Stage::UploadingAudio, fraction});
}

// The request starts once, after the later of the two uploads of the
// running attempt.
void QVSongPublisher::uploaded(quint64 attempt) {
  if (runs(attempt) && stage_ != Stage::Publishing && cover_.key && audio_.key) submit();
}

// The attempt ends at its first failure; the other upload's key, when it
// arrives, is still kept.
void QVSongPublisher::uploadFailed(quint64 attempt, const QVAPIError& error) {
  if (!runs(attempt) || stage_ == Stage::Publishing) return;
  finish(Failure{QVQiniuUploadHelper::shownFailure(error), error.description()});
}

void QVSongPublisher::submit() {
  stage_ = Stage::Publishing;
  report({Stage::Publishing});
  auto api = std::make_shared<QVSongCreateAPI>();
  api->_name = release_.name;
  api->intro = release_.intro;
  api->coverPath = cover_.key;
  api->audioPath = audio_.key;
  api->singerId = release_.singerId;
  api->tuneId = release_.tuneId;
  api->eventId = release_.eventId;
  api->lrc = QVLrcHelper::buildLrcWithLyrics(release_.lines);
  const quint64 attempt = attempt_;
  api->setCompletionHandler([this, attempt](const QVMappedResponse& response) {
    answered(attempt, response.object<QVSongModel>());
  });
  api->setErrorHandler([this, attempt](const QVAPIError& error) {
    if (runs(attempt)) finish(Failure{error.description(), error.description()});
  });
  requests_.send(api);
}

void QVSongPublisher::answered(quint64 attempt, const std::shared_ptr<QVSongModel>& song) {
  if (!runs(attempt)) return;
  if (!song || !song->_id) {
    finish(Failure{QStringLiteral("创建失败"), std::nullopt});
    return;
  }
  finish(song);
}

void QVSongPublisher::finish(const Outcome& outcome) {
  stage_.reset();
  // The handler may start the next attempt, which replaces it.
  const OutcomeHandler handler = outcome_;
  if (handler) handler(outcome);
}

void QVSongPublisher::report(const Progress& progress) const {
  if (progress_) progress_(progress);
}
