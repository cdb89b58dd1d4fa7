#include "creation/QVSongPublisher.h"

#include "creation/QVSongCreateAPI.h"
#include "making/QVSongCreateHelper.h"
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
  release.lines = state.editLyrics;
  if (state.tune()) release.tuneId = state.tune()->_id;
  if (state.singer()) release.singerId = state.singer()->_id;
  release.eventId = state.eventId;
  return release;
}

QVSongPublisher::QVSongPublisher(const QVQiniuUploadHelper& uploader) : uploader_(uploader) {}

bool QVSongPublisher::publish(QVSongRelease release, ProgressHandler progress, OutcomeHandler outcome) {
  if (isPublishing()) return false;
  ++attempt_;
  release_ = std::move(release);
  progress_ = std::move(progress);
  outcome_ = std::move(outcome);
  if (coverKey_ && audioKey_) {
    submit();
  } else {
    upload();
  }
  return true;
}

void QVSongPublisher::upload() {
  if (!audioKey_ && !release_.audioPath) {
    finish(Failure{QStringLiteral("歌曲未合成"), QStringLiteral("歌曲还在合成中，请稍后再发布")});
    return;
  }
  stage_ = Stage::PreparingUploads;
  report({Stage::PreparingUploads});
  const quint64 attempt = attempt_;
  const auto self = lifeline_.link();
  const auto failure = [self, attempt](const QVAPIError& error) {
    platform::onMainThreadWhileAlive(
        self, [attempt, error](QVSongPublisher& publisher) { publisher.uploadFailed(attempt, error); });
  };
  // A stored file counts for later attempts too: its key is kept even when
  // its own attempt has ended.
  const auto keep = [self, attempt](std::optional<QString> QVSongPublisher::*slot) {
    return [self, attempt, slot](const QString& key) {
      platform::onMainThreadWhileAlive(self, [attempt, slot, key](QVSongPublisher& publisher) {
        if (!(publisher.*slot)) publisher.*slot = key;
        publisher.uploaded(attempt);
      });
    };
  };
  const auto progress = [self, attempt](double fraction) {
    platform::onMainThreadWhileAlive(self, [attempt, fraction](QVSongPublisher& publisher) {
      publisher.audioProgress(attempt, fraction);
    });
  };
  if (!coverKey_) {
    uploader_.uploadImage(requests_, release_.cover, kPictureBucket, keep(&QVSongPublisher::coverKey_),
                          failure);
  }
  if (!audioKey_) {
    uploader_.uploadAudioWithPath(requests_, *release_.audioPath, kMediaBucket,
                                  keep(&QVSongPublisher::audioKey_), failure, progress);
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
  if (runs(attempt) && stage_ != Stage::Publishing && coverKey_ && audioKey_) submit();
}

// The attempt ends at its first failure; the other upload's key, when it
// arrives, is still kept.
void QVSongPublisher::uploadFailed(quint64 attempt, const QVAPIError& error) {
  if (!runs(attempt) || stage_ == Stage::Publishing) return;
  finish(Failure{error.description(), QVQiniuUploadHelper::shownFailure(error)});
}

void QVSongPublisher::submit() {
  stage_ = Stage::Publishing;
  report({Stage::Publishing});
  auto api = std::make_shared<QVSongCreateAPI>();
  api->_name = release_.name;
  api->intro = release_.intro;
  api->coverPath = coverKey_;
  api->audioPath = audioKey_;
  api->singerId = release_.singerId;
  api->tuneId = release_.tuneId;
  api->eventId = release_.eventId;
  api->lrc = QVLrcHelper::buildLrcWithLyrics(release_.lines);
  const quint64 attempt = attempt_;
  const auto self = lifeline_.link();
  api->setCompletionHandler([self, attempt](const QVMappedResponse& response) {
    platform::onMainThreadWhileAlive(
        self, [attempt, song = response.object<QVSongModel>()](QVSongPublisher& publisher) {
          publisher.answered(attempt, song);
        });
  });
  api->setErrorHandler([self, attempt](const QVAPIError& error) {
    platform::onMainThreadWhileAlive(self, [attempt, error](QVSongPublisher& publisher) {
      if (publisher.runs(attempt)) publisher.finish(Failure{error.description(), error.description()});
    });
  });
  requests_.send(api);
}

void QVSongPublisher::answered(quint64 attempt, const std::shared_ptr<QVSongModel>& song) {
  if (!runs(attempt)) return;
  if (!song || !song->_id) {
    finish(Failure{std::nullopt, QStringLiteral("创建失败")});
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
