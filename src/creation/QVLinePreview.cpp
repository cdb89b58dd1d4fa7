/*
 * Sings one lyric line at a time through a synthesis task and plays it on the shared player,
 * keeping the lines' listen buttons in step. Pressing a line stops whatever played before;
 * pressing the playing line again only stops it. A button stays disabled while its line is being
 * sung. previousPlayingIndex_ holds the line whose button was last selected, or kNoLine when there
 * is none.
 */
#include "creation/QVLinePreview.h"

#include "creation/QVLyricEditView.h"
#include "creation/QVSongCreateHelper.h"
#include "creation/QVSynthesisRequests.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressOverlay.h"
#include "screens/QVSafeAccess.h"
#include "services/QVAudioPlayer.h"

using platform::ui::Button;

QVLinePreview::QVLinePreview(QVSynthesisTask::Synthesizer synthesizer, std::chrono::milliseconds timeout,
                             const std::vector<QVLyricEditView*>& lineViews, QVAudioPlayerDelegate* listener,
                             std::function<bool()> isShown, QObject* parent)
    : QObject(parent),
      lineViews_(lineViews),
      listener_(listener),
      isShown_(std::move(isShown)),
      task_(new QVSynthesisTask(std::move(synthesizer), timeout, {}, this)) {}

void QVLinePreview::listen(std::size_t index, Button* listenBtn, const QVSongCreateHelper& song) {
  // Presses are ignored while a line is being sung; only cancel or the task's outcome clears this.
  if (isCreating_) return;
  resetListenBtnAt(previousPlayingIndex_);
  QVAudioPlayer::sharedPlayer()->stop();
  listenBtn->setSelected(false);
  // A second press on the line that played acts as a stop: the player is already stopped, so only
  // the index is cleared.
  if (index == previousPlayingIndex_) {
    resetPreviousPlayingIndex();
    return;
  }

  listenBtn->setEnabled(false);
  listenBtn->setSelected(true);
  previousPlayingIndex_ = index;
  const auto lineView = safeObjectAtIndex(lineViews_, index);
  const auto line = lineView ? (*lineView)->lyric() : nullptr;
  if (!line) return;
  // Only an all-Chinese line is sent to synthesis.
  if (!line->characterMatch()) {
    platform::ui::ProgressOverlay::showError(QStringLiteral("歌词只能是中文"));
    return;
  }
  isCreating_ = true;
  task_->start(QVSynthesisRequests::lineRequest(song, *line),
               [this, index](const QVSynthesisTask::Outcome& outcome) { finished(index, outcome); });
}

void QVLinePreview::finished(std::size_t index, const QVSynthesisTask::Outcome& outcome) {
  isCreating_ = false;
  const auto lineView = safeObjectAtIndex(lineViews_, index);
  // The line views may have changed while the line was sung; an index now out of range drops the
  // result.
  if (!lineView) return;
  Button* listenBtn = (*lineView)->listenBtn();
  if (outcome.result != QVSynthesisTask::Result::Succeeded) {
    listenBtn->setEnabled(true);
    listenBtn->setSelected(false);
    return;
  }
  // A line sung after the screen stopped being shown is not played.
  if (!isShown_()) return;
  auto audio = std::make_shared<QVFileModel>();
  audio->url = outcome.path;
  QVAudioPlayer* player = QVAudioPlayer::sharedPlayer();
  player->setUpWithAudio(audio);
  player->setDelegate(listener_);
  player->play();
  // Stays selected while the line plays.
  listenBtn->setEnabled(true);
}

void QVLinePreview::cancel() {
  if (!task_->isRunning()) return;
  task_->cancel();
  isCreating_ = false;
  if (const auto lineView = safeObjectAtIndex(lineViews_, previousPlayingIndex_)) {
    (*lineView)->listenBtn()->setEnabled(true);
    (*lineView)->listenBtn()->setSelected(false);
  }
}

void QVLinePreview::playbackFinished() {
  resetListenBtnAt(previousPlayingIndex_);
  resetPreviousPlayingIndex();
}

// A line edited by hand keeps its button enabled and only loses the selection; an unedited line's
// button is disabled instead.
void QVLinePreview::resetListenBtnAt(std::size_t index) {
  const auto lineView = safeObjectAtIndex(lineViews_, index);
  if (!lineView) return;
  const auto& line = (*lineView)->lyric();
  if (line && line->hasEdit()) {
    (*lineView)->listenBtn()->setSelected(false);
  } else {
    (*lineView)->listenBtn()->setEnabled(false);
  }
}
