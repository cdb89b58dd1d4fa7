#pragma once

#include "model/QVFileModel.h"
#include "platform/MediaPlayerBackend.h"
#include "platform/NotificationCenter.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVAudioPlayer;

// Listener of the shared audio player. Every report is optional and arrives
// on the main thread. A delegate that is destroyed stops getting reports.
class QVAudioPlayerDelegate {
 public:
  virtual ~QVAudioPlayerDelegate();
  virtual void audioPlayerDidPlay(QVAudioPlayer* /*player*/) {}
  virtual void audioPlayerDidPause(QVAudioPlayer* /*player*/) {}
  virtual void audioPlayerDidFinishPlaying(QVAudioPlayer* /*player*/) {}
  // Sent only when the program cannot play at all (its media back end is
  // missing), on play; a file that cannot be played is not reported.
  virtual void audioPlayerDidFailWithError(QVAudioPlayer* /*player*/, const QString& /*error*/) {}
};

// The one audio player of the app. It plays one file model at a time, from
// an http(s) URL or a local path; loading (setUpWithAudio) and starting
// (play) are separate steps. Used on the main thread only.
//
// Reports to the delegate, per call:
//   setUpWithAudio of a new file   audioPlayerDidPause once, during the call
//   play                           audioPlayerDidPlay, before isPlaying turns true
//   pause                          audioPlayerDidPause twice
//   stop, seekToTime               nothing
//   end of the file                audioPlayerDidPause, then (stopped)
//                                  audioPlayerDidFinishPlaying
// The second pause report, and the one at the end, come from watching the
// back end's playback rate, which also reports a halt or a resume of the
// back end on its own (a remote file that stalls).
// The back end is a module loaded with the first file set up. When it cannot
// be loaded, play shows the error and reports audioPlayerDidFailWithError,
// then audioPlayerDidPause.
class QVAudioPlayer : public QObject {
  Q_OBJECT

 public:
  static inline const QString kShouldPauseNotification =
      QStringLiteral("QVAudioPlayerShouldPauseNotification");
  static inline const QString kShouldPlayNotification = QStringLiteral("QVAudioPlayerShouldPlayNotification");

  // Created on first use; lives as long as the process.
  static QVAudioPlayer* sharedPlayer();

  // Loads the file without starting it. Does nothing for the file already
  // loaded (unless it failed to load) or for a file without url; otherwise
  // stops the current file.
  void setUpWithAudio(const std::shared_ptr<QVFileModel>& audio);
  // Whether this file is the one loaded (not whether it sounds).
  bool isCurrentPlaying(const std::shared_ptr<QVFileModel>& audio) const;

  void play();
  void pause();
  void stop();

  // Seconds; not-a-number with nothing loaded (and, for the duration, while
  // the length is not known).
  double currentTime() const;
  double duration() const;
  // Seeks to the whole second of `seconds`. With nothing loaded nothing
  // happens and `completion` is never called.
  void seekToTime(double seconds, std::function<void(bool finished)> completion = {});

  bool isPlaying() const { return isPlaying_; }
  bool isPreviousPlaying() const { return isPreviousPlaying_; }
  // The file last set up; kept after stop.
  std::shared_ptr<QVFileModel> audio() const { return audio_; }
  QVAudioPlayerDelegate* delegate() const { return delegate_; }
  void setDelegate(QVAudioPlayerDelegate* delegate) { delegate_ = delegate; }

 private:
  friend class QVAudioPlayerDelegate;
  struct Backend;

  QVAudioPlayer();
  ~QVAudioPlayer() override;

  static QUrl locationOf(const QString& url);
  void backendReported(platform::MediaPlaybackEvent event);
  void backendReachedEnd();
  void backendFailed();
  // The back end's rate as the delegate sees it: 1 playing, 0 halted.
  void setRate(int rate);
  void reportPlay();
  void reportPause();
  void reportBackendMissing();
  void followNotification(const QString& name, std::function<void()> action);

  std::unique_ptr<Backend> backend_;
  // Why a file set up has no back end to play it.
  std::optional<QString> backendMissing_;
  std::shared_ptr<QVFileModel> audio_;
  QVAudioPlayerDelegate* delegate_ = nullptr;
  bool isPlaying_ = false;
  bool isPreviousPlaying_ = false;
  bool rateObserved_ = false;
  int rate_ = 0;
  quint64 seekGeneration_ = 0;
  std::vector<platform::NotificationCenter::Observation> observations_;
};
