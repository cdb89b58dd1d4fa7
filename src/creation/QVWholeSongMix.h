#pragma once

#include "creation/QVSynthesisTask.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QVSongCreateHelper;

// The whole song being made, sung from all the user's words and
// mixed with the backing track. A plain PCM preview comes first and can be
// played at once; the M4A that is published comes once encoded and becomes
// the state's audio (hasMixed). It outlives the cover screen that starts it,
// so publishing can wait for a mix on its way or make it again after one
// failed. Main thread only.
class QVWholeSongMix {
 public:
  using Previewed = QVSynthesisTask::Previewed;
  // Whether the mix became the state's audio.
  using Done = std::function<void(bool mixed)>;

  static constexpr std::chrono::milliseconds kTimeout{300000};

  // Mixes with `mixer` (the shared wrapper when empty) into files in `folder`.
  QVWholeSongMix(QVSongCreateHelper& state, QVSynthesisTask::Synthesizer mixer, const QString& folder);
  ~QVWholeSongMix();
  QVWholeSongMix(const QVWholeSongMix&) = delete;
  QVWholeSongMix& operator=(const QVWholeSongMix&) = delete;

  // Mixes the song anew; until it is done the state has no mix to publish.
  // A mix still on its way is dropped, and its waiters wait for this one.
  void start(Previewed previewed = {});
  // Drops the mix on its way; its waiters hear that nothing was mixed.
  void cancel();
  bool isMixing() const { return task_->isRunning(); }
  // Runs `waiter` once the mix on its way is done; at once, with whether the
  // state holds a mix, when none is.
  void whenDone(Done waiter);

  // Where the finished mixes are kept (under the app's data folder).
  static QString defaultFolder();

 private:
  void finished(const QVSynthesisTask::Outcome& outcome);
  void tellWaiters(bool mixed);

  QVSongCreateHelper& state_;
  std::unique_ptr<QVSynthesisTask> task_;
  std::vector<Done> waiters_;
};
