#include "creation/QVCreationFlow.h"

#include "making/QVDraftHelper.h"
#include "making/QVSongCreateHelper.h"
#include "network/QVCurrentUserRefresh.h"
#include "platform/Dispatch.h"
#include "services/QVQiniuUploadHelper.h"

#include <variant>

QVCreationFlow& QVCreationFlow::shared() {
  // Never destroyed: a publication may still be on its way when the app ends.
  static auto* flow = new QVCreationFlow(QVSongCreateHelper::shared(), QVDraftHelper::shared(),
                                         QVQiniuUploadHelper::shared());
  return *flow;
}

QVCreationFlow::QVCreationFlow(QVSongCreateHelper& state, QVDraftHelper& drafts,
                               const QVQiniuUploadHelper& uploader, QVSynthesisTask::Synthesizer mixer)
    : state_(state),
      drafts_(drafts),
      mix_(state, std::move(mixer), QVWholeSongMix::defaultFolder()),
      publisher_(uploader) {}

QVCreationFlow::~QVCreationFlow() = default;

bool QVCreationFlow::publish(const QString& name, const QString& intro,
                             QVSongPublisher::ProgressHandler progress,
                             QVSongPublisher::OutcomeHandler outcome) {
  // Nothing is being made without a tune and a singer, say once the song
  // is out.
  if (isPublishing() || !state_.tune() || !state_.singer()) return false;
  name_ = name;
  intro_ = intro;
  song_ = state_.songNumber();
  // The draft the song was made from, even when another is current by the
  // time the song is out.
  draft_ = drafts_.currentDraft();
  progress_ = std::move(progress);
  outcome_ = std::move(outcome);
  if (QVSongRelease::fromState(state_, name_, intro_).audioPath) {
    release();
    return true;
  }
  // No mix to publish yet: wait for the one on its way, or make it again
  // after one that failed.
  waitingForMix_ = true;
  if (progress_) progress_({QVSongPublisher::Stage::PreparingUploads});
  if (!mix_.isMixing()) mix_.start();
  mix_.whenDone([self = lifeline_.link()](bool) {
    platform::onMainThreadWhileAlive(self, [](QVCreationFlow& flow) {
      flow.waitingForMix_ = false;
      flow.release();
    });
  });
  return true;
}

// Without a mix even now, the publisher says that making the song failed.
void QVCreationFlow::release() {
  publisher_.publish(QVSongRelease::fromState(state_, name_, intro_), progress_,
                     [this](const QVSongPublisher::Outcome& outcome) { finish(outcome); });
}

void QVCreationFlow::finish(const QVSongPublisher::Outcome& outcome) {
  if (std::holds_alternative<std::shared_ptr<QVSongModel>>(outcome)) {
    if (state_.songNumber() == song_) state_.clear();
    drafts_.removeDraft(draft_);
    QVCurrentUserRefresh::send(requests_);
  }
  draft_.reset();
  // The handler may publish again, which replaces it.
  const auto handler = outcome_;
  if (handler) handler(outcome);
}
