#include "services/QVAudioPlayer.h"

#include "platform/Dispatch.h"
#include "platform/MediaPlayerModule.h"
#include "platform/ui/ProgressOverlay.h"

#include <QCoreApplication>

#include <limits>
#include <string>
#include <variant>

namespace {

QVAudioPlayer* instance = nullptr;

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

}  // namespace

struct QVAudioPlayer::Backend {
  std::unique_ptr<platform::MediaPlayback> playback;
  QUrl location;
  // A source that could not be read (the host unreachable, a broken file)
  // stays failed in the back end: setting up the same file loads it afresh.
  bool failed = false;
};

QVAudioPlayerDelegate::~QVAudioPlayerDelegate() {
  if (instance != nullptr && instance->delegate_ == this) instance->delegate_ = nullptr;
}

QVAudioPlayer* QVAudioPlayer::sharedPlayer() {
  static QVAudioPlayer* player = [] {
    auto* created = new QVAudioPlayer();
    created->moveToThread(QCoreApplication::instance()->thread());
    return created;
  }();
  return player;
}

QVAudioPlayer::QVAudioPlayer() {
  instance = this;
  followNotification(kShouldPauseNotification, [this] {
    isPreviousPlaying_ = isPlaying_;
    pause();
  });
  followNotification(kShouldPlayNotification, [this] {
    if (isPreviousPlaying_) play();
  });
}

QVAudioPlayer::~QVAudioPlayer() = default;

void QVAudioPlayer::followNotification(const QString& name, std::function<void()> action) {
  // Whoever posts, the player acts (and reports) on the main thread.
  observations_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
      name, [action](const platform::Notification&) {
        if (platform::isMainThread()) {
          action();
        } else {
          platform::dispatchMain(action);
        }
      }));
}

QUrl QVAudioPlayer::locationOf(const QString& url) {
  return url.startsWith(QLatin1String("http")) ? QUrl(url) : QUrl::fromLocalFile(url);
}

bool QVAudioPlayer::isCurrentPlaying(const std::shared_ptr<QVFileModel>& audio) const {
  if (!backend_ || !audio || !audio->url) return false;
  QString loaded = QUrl::fromPercentEncoding(backend_->location.toString(QUrl::FullyEncoded).toUtf8());
  if (loaded.startsWith(QLatin1String("file://"))) loaded.remove(0, 7);
  return loaded == *audio->url;
}

void QVAudioPlayer::setUpWithAudio(const std::shared_ptr<QVFileModel>& audio) {
  if ((isCurrentPlaying(audio) && !backend_->failed) || !audio || !audio->url) return;
  stop();
  audio_ = audio;
  // The back end's libraries are loaded with the first file.
  const auto backend = platform::mediaPlayerModule().interface();
  if (const auto* missing = std::get_if<std::string>(&backend)) {
    backendMissing_ = QString::fromStdString(*missing);
  } else {
    backend_ = std::make_unique<Backend>();
    backend_->location = locationOf(*audio->url);
    backend_->playback = std::get<const platform::MediaPlayerBackend*>(backend)->open(
        backend_->location, this, [this](platform::MediaPlaybackEvent event) { backendReported(event); });
  }
  // Watching the rate starts with a report of the new player's rate, 0.
  rateObserved_ = true;
  rate_ = 0;
  reportPause();
  isPlaying_ = false;
}

// Only the current playback reports: stop() releases a playback, which then
// reports nothing more, so the end of an earlier file is never taken for this
// one's. Starting and pausing report their rate themselves; what comes from
// here is the back end halting or resuming on its own.
void QVAudioPlayer::backendReported(platform::MediaPlaybackEvent event) {
  switch (event) {
    case platform::MediaPlaybackEvent::Stalled:
      setRate(0);
      break;
    case platform::MediaPlaybackEvent::Resumed:
      setRate(1);
      break;
    case platform::MediaPlaybackEvent::Failed:
      backendFailed();
      break;
    case platform::MediaPlaybackEvent::Ended:
      backendReachedEnd();
      break;
  }
}

void QVAudioPlayer::backendFailed() {
  backend_->failed = true;
  setRate(0);
}

void QVAudioPlayer::backendReachedEnd() {
  setRate(0);
  stop();
  if (delegate_ != nullptr) delegate_->audioPlayerDidFinishPlaying(this);
}

void QVAudioPlayer::setRate(int rate) {
  if (rate == rate_) return;
  rate_ = rate;
  if (!rateObserved_) return;
  if (rate != 0) {
    reportPlay();
  } else {
    reportPause();
  }
}

void QVAudioPlayer::reportPlay() {
  if (delegate_ != nullptr) delegate_->audioPlayerDidPlay(this);
}

void QVAudioPlayer::reportPause() {
  if (delegate_ != nullptr) delegate_->audioPlayerDidPause(this);
}

// Starting or pausing the back end sets its rate, and the rate observation
// reports that once, even when the rate was already the same. The rate is
// set first so that the back end's own state signal does not report again.
void QVAudioPlayer::play() {
  if (backend_) {
    rate_ = 1;
    backend_->playback->play();
    if (rateObserved_) reportPlay();
  } else if (backendMissing_) {
    reportBackendMissing();
  }
  isPlaying_ = true;
}

// A file was set up but the program cannot play anything: the person is told
// why, and the delegate hears the failure and that nothing sounds.
void QVAudioPlayer::reportBackendMissing() {
  const QString error = *backendMissing_;
  if (delegate_ != nullptr) delegate_->audioPlayerDidFailWithError(this, error);
  platform::ui::ProgressOverlay::showError(error);
  reportPause();
}

void QVAudioPlayer::pause() {
  reportPause();
  if (backend_) {
    rate_ = 0;
    backend_->playback->pause();
    if (rateObserved_) reportPause();
  }
  isPlaying_ = false;
}

void QVAudioPlayer::stop() {
  rateObserved_ = false;
  backendMissing_.reset();
  // Released, the playback stops and reports nothing more; a seek on its way is interrupted.
  backend_.reset();
  ++seekGeneration_;
  rate_ = 0;
  isPlaying_ = false;
}

double QVAudioPlayer::currentTime() const {
  if (!backend_) return kNotANumber;
  return static_cast<double>(backend_->playback->position()) / 1000.0;
}

double QVAudioPlayer::duration() const {
  if (!backend_) return kNotANumber;
  const qint64 length = backend_->playback->duration();
  return length > 0 ? static_cast<double>(length) / 1000.0 : kNotANumber;
}

void QVAudioPlayer::seekToTime(double seconds, std::function<void(bool finished)> completion) {
  if (!backend_) return;
  // The position is handed over in whole seconds.
  const auto wholeSeconds = static_cast<qint64>(seconds);
  const quint64 generation = ++seekGeneration_;
  backend_->playback->setPosition(wholeSeconds * 1000);
  if (!completion) return;
  // A later seek, or the release of the playback, interrupts this one.
  platform::dispatchMain(
      [this, generation, completion = std::move(completion)] { completion(generation == seekGeneration_); });
}
