#pragma once

#include "creation/QVSongPublisher.h"
#include "creation/QVWholeSongMix.h"
#include "network/QVRequestGroup.h"
#include "platform/Dispatch.h"

#include <QString>

#include <memory>

class QVDraftHelper;
class QVDraftModel;
class QVQiniuUploadHelper;
class QVSongCreateHelper;

// The work on the song being made that outlives the creation screens: its
// whole-song mix and its publication. A screen that goes while either runs
// drops neither; the screens start them and show what they report, through
// handlers that must not rely on the screen still being there. Its steps
// fail with a QVCreationFailure, as every step of making a song does.
// Main thread only.
class QVCreationFlow {
 public:
  // The app's flow, over the shared state, drafts, storage and engine.
  static QVCreationFlow& shared();
  // Mixes with `mixer` (the shared wrapper when empty). Every part must
  // outlive the flow.
  QVCreationFlow(QVSongCreateHelper& state, QVDraftHelper& drafts, const QVQiniuUploadHelper& uploader,
                 QVSynthesisTask::Synthesizer mixer = {});
  ~QVCreationFlow();
  QVCreationFlow(const QVCreationFlow&) = delete;
  QVCreationFlow& operator=(const QVCreationFlow&) = delete;

  QVWholeSongMix& mix() { return mix_; }

  // Publishes the song being made under `name` and `intro`: once its
  // whole-song mix is there (waiting for one on its way, making it again
  // when none is), uploads what it needs and sends it. A published song is
  // no longer being made: the creation state is cleared (unless another
  // song is being made by then), the draft it was made from is removed and
  // the signed-in user is fetched afresh (its song count), before `outcome`
  // runs. False, and nothing happens, while a publication runs.
  bool publish(const QString& name, const QString& intro, QVSongPublisher::ProgressHandler progress,
               QVSongPublisher::OutcomeHandler outcome);
  bool isPublishing() const { return waitingForMix_ || publisher_.isPublishing(); }
  // Storage keys kept from earlier attempts.
  const QVSongPublisher& publisher() const { return publisher_; }

 private:
  void release();
  void finish(const QVSongPublisher::Outcome& outcome);

  QVSongCreateHelper& state_;
  QVDraftHelper& drafts_;
  QVWholeSongMix mix_;
  // What the running publication was asked for.
  QString name_;
  QString intro_;
  quint64 song_ = 0;
  std::shared_ptr<QVDraftModel> draft_;
  QVSongPublisher::ProgressHandler progress_;
  QVSongPublisher::OutcomeHandler outcome_;
  bool waitingForMix_ = false;
  platform::OwnerLifeline<QVCreationFlow> lifeline_{this};
  // Last, so that the requests are cancelled before the rest goes.
  QVSongPublisher publisher_;
  QVRequestGroup requests_;
};
