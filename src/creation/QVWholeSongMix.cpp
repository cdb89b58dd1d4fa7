#include "creation/QVWholeSongMix.h"

#include "creation/QVSongCreateHelper.h"
#include "creation/QVSynthesisRequests.h"
#include "platform/FilePlaces.h"

#include <utility>

QVWholeSongMix::QVWholeSongMix(QVSongCreateHelper& state, QVSynthesisTask::Synthesizer mixer,
                               const QString& folder)
    : state_(state), task_(std::make_unique<QVSynthesisTask>(std::move(mixer), kTimeout, folder)) {}

QVWholeSongMix::~QVWholeSongMix() = default;

QString QVWholeSongMix::defaultFolder() {
  return platform::FilePlaces::dataFolder() + QStringLiteral("/creation");
}

void QVWholeSongMix::start(Previewed previewed) {
  // The words may have changed since the last mix.
  state_.hasMixed = false;
  task_->start(
      QVSynthesisRequests::wholeSongRequest(state_),
      [this](const QVSynthesisTask::Outcome& outcome) { finished(outcome); }, std::move(previewed));
}

void QVWholeSongMix::cancel() {
  if (!task_->isRunning()) return;
  task_->cancel();
  tellWaiters(false);
}

void QVWholeSongMix::whenDone(Done waiter) {
  if (!task_->isRunning()) return waiter(state_.hasMixed);
  waiters_.push_back(std::move(waiter));
}

// The finished mix is a file of the flow's own, so a later line preview
// (which writes the wrapper's file again) cannot change what is heard and
// published. The task keeps its last file only: an earlier mix goes once a
// new one is done.
void QVWholeSongMix::finished(const QVSynthesisTask::Outcome& outcome) {
  const bool mixed = outcome.result == QVSynthesisTask::Result::Succeeded && !outcome.path.isEmpty();
  if (mixed) {
    auto audio = std::make_shared<QVFileModel>();
    audio->url = outcome.path;
    state_.audio = audio;
    state_.hasMixed = true;
  }
  tellWaiters(mixed);
}

void QVWholeSongMix::tellWaiters(bool mixed) {
  // A waiter may start a new mix and wait again.
  for (auto& waiter : std::exchange(waiters_, {})) waiter(mixed);
}
