#pragma once

#include "creation/QVSongCreateHelper.h"
#include "creation/QVSongPublisher.h"
#include "creation/QVWholeSongMix.h"
#include "network/QVRequestGroup.h"
#include "platform/Dispatch.h"

#include <QString>

#include <functional>
#include <memory>

class QVDownloadHelper;
class QVDraftHelper;
class QVDraftModel;
class QVQiniuUploadHelper;
struct QVCreationStart;

// One song being made, from the page that started it to its publication:
// its state, its whole-song mix and its publication. The creation screens
// that work on the song share the flow, each handing it to the next; a
// screen that goes while the mix or the publication runs drops neither, and
// a publication keeps the flow until its outcome is told. The screens start
// the work and show what it reports, through handlers that must not rely on
// the screen still being there. Its steps fail with a QVCreationFailure, as
// every step of making a song does. Main thread only.
class QVCreationFlow : public std::enable_shared_from_this<QVCreationFlow> {
 public:
  // A new song over the app's downloads, drafts, storage and engine.
  static std::shared_ptr<QVCreationFlow> make();
  // Mixes with `mixer` (the shared wrapper when empty). Every part must
  // outlive the flow.
  QVCreationFlow(QVDownloadHelper& downloads, QVDraftHelper& drafts, const QVQiniuUploadHelper& uploader,
                 QVSynthesisTask::Synthesizer mixer = {});
  ~QVCreationFlow();
  QVCreationFlow(const QVCreationFlow&) = delete;
  QVCreationFlow& operator=(const QVCreationFlow&) = delete;

  QVSongCreateHelper& state() { return state_; }
  const QVSongCreateHelper& state() const { return state_; }
  // Made on first use: a song may end before it is ever mixed.
  QVWholeSongMix& mix();
  // Drops the mix on its way, if any.
  void cancelMix();

  // Takes what the starting page chose; `backToStart` runs when the user
  // refuses a download over mobile data. The choice is handed over last,
  // since setting a tune or singer may ask that question at once.
  void begin(QVCreationStart start, std::function<void()> backToStart);

  // Publishes the song under `name` and `intro`: once its whole-song mix is
  // there (waiting for one on its way, making it again when none is),
  // uploads what it needs and sends it. A published song is no longer being
  // made: the state is cleared, the draft it was made from is removed and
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

  QVDraftHelper& drafts_;
  QVSongCreateHelper state_;
  QVSynthesisTask::Synthesizer mixer_;
  std::unique_ptr<QVWholeSongMix> mix_;
  // What the running publication was asked for.
  QString name_;
  QString intro_;
  std::shared_ptr<QVDraftModel> draft_;
  QVSongPublisher::ProgressHandler progress_;
  QVSongPublisher::OutcomeHandler outcome_;
  bool waitingForMix_ = false;
  // The flow itself while a publication runs.
  std::shared_ptr<QVCreationFlow> publishing_;
  platform::OwnerLifeline<QVCreationFlow> lifeline_{this};
  // Last, so that its requests are cancelled before the rest goes.
  QVSongPublisher publisher_;
};
