#include "creation/QVCreationFlow.h"

#include "making/QVCreationStart.h"
#include "making/QVDownloadHelper.h"
#include "making/QVDraftHelper.h"
#include "network/QVCurrentUserRefresh.h"
#include "network/QVRequestGroup.h"
#include "platform/Dispatch.h"
#include "services/QVQiniuUploadHelper.h"

#include <utility>
#include <variant>

std::shared_ptr<QVCreationFlow> QVCreationFlow::make() {
  return std::make_shared<QVCreationFlow>(QVDownloadHelper::shared(), QVDraftHelper::shared(),
                                          QVQiniuUploadHelper::shared());
}

QVCreationFlow::QVCreationFlow(QVDownloadHelper& downloads, QVDraftHelper& drafts,
                               const QVQiniuUploadHelper& uploader, QVSynthesisTask::Synthesizer mixer)
    : drafts_(drafts), state_(downloads), mixer_(std::move(mixer)), publisher_(uploader) {}

QVCreationFlow::~QVCreationFlow() = default;

QVWholeSongMix& QVCreationFlow::mix() {
  if (!mix_) mix_ = std::make_unique<QVWholeSongMix>(state_, mixer_, QVWholeSongMix::defaultFolder());
  return *mix_;
}

void QVCreationFlow::cancelMix() {
  if (mix_) mix_->cancel();
}

void QVCreationFlow::begin(QVCreationStart start, std::function<void()> backToStart) {
  state_.cancelBlock = std::move(backToStart);
  state_.eventId = std::move(start.eventId);
  state_.coverImage = std::move(start.coverImage);
  state_.setEditLyrics(start.editLyrics);
  state_.setTune(std::move(start.tune));
  state_.setSinger(std::move(start.singer));
}

bool QVCreationFlow::publish(const QString& name, const QString& intro,
                             QVSongPublisher::ProgressHandler progress,
                             QVSongPublisher::OutcomeHandler outcome) {
  // Nothing is being made without a tune and a singer, say once the song
  // is out.
  if (isPublishing() || !state_.tune() || !state_.singer()) return false;
  name_ = name;
  intro_ = intro;
  // The draft the song was made from, even when another is current by the
  // time the song is out.
  draft_ = drafts_.currentDraft();
  progress_ = std::move(progress);
  outcome_ = std::move(outcome);
  publishing_ = shared_from_this();
  if (QVSongRelease::fromState(state_, name_, intro_).audioPath) {
    release();
    return true;
  }
  // No mix to publish yet: wait for the one on its way, or make it again
  // after one that failed.
  waitingForMix_ = true;
  if (progress_) progress_({QVSongPublisher::Stage::PreparingUploads});
  if (!mix().isMixing()) mix().start();
  mix().whenDone([self = lifeline_.link()](bool) {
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
  // No screen may hold the flow any more: it goes once the publisher, which
  // it owns, has returned from this report.
  platform::dispatchMain([self = std::exchange(publishing_, nullptr)] {});
  if (std::holds_alternative<std::shared_ptr<QVSongModel>>(outcome)) {
    state_.clear();
    drafts_.removeDraft(draft_);
    // The song's screens go with its publication, and the flow with them:
    // the fetch must not.
    static auto* const refreshes = new QVRequestGroup;
    QVCurrentUserRefresh::send(*refreshes);
  }
  draft_.reset();
  // The handler may publish again, which replaces it.
  const auto handler = outcome_;
  if (handler) handler(outcome);
}
