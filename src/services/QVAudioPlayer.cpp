#include "services/QVAudioPlayer.h"

#include "platform/Dispatch.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QMediaPlayer>

#include <limits>

namespace {

QVAudioPlayer* instance = nullptr;

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// Back-end objects are released with deleteLater: the end of a file releases
// them from inside one of their own signals.
struct LaterDeleter {
  void operator()(QObject* object) const {
    if (object != nullptr) object->deleteLater();
  }
};

}  // namespace

struct QVAudioPlayer::Backend {
  std::unique_ptr<QMediaPlayer, LaterDeleter> player;
  std::unique_ptr<QAudioOutput, LaterDeleter> output;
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
  backend_ = std::make_unique<Backend>();
  backend_->location = locationOf(*audio->url);
  backend_->output.reset(new QAudioOutput());
  // A child, released with the player at the latest.
  backend_->player.reset(new QMediaPlayer(this));
  backend_->player->setAudioOutput(backend_->output.get());
  backend_->player->setSource(backend_->location);
  observeBackend();
  // Watching the rate starts with a report of the new player's rate, 0.
  rateObserved_ = true;
  rate_ = 0;
  reportPause();
  isPlaying_ = false;
}

// Only the current player is watched: stop() disconnects a player before
// releasing it, so the end of an earlier file is never taken for this one's.
// Starting and pausing report their rate themselves; what is watched here is
// the back end halting or resuming on its own.
void QVAudioPlayer::observeBackend() {
  QMediaPlayer* player = backend_->player.get();
  connect(player, &QMediaPlayer::errorOccurred, this, &QVAudioPlayer::backendFailed);
  connect(player, &QMediaPlayer::mediaStatusChanged, this, &QVAudioPlayer::backendStatusChanged);
}

void QVAudioPlayer::backendStatusChanged(int status) {
  switch (status) {
    case QMediaPlayer::StalledMedia:
      setRate(0);
      break;
    case QMediaPlayer::InvalidMedia:
      backendFailed();
      break;
    case QMediaPlayer::BufferedMedia:
      // Enough data again after a stall while asked to play.
      if (backend_->player->playbackState() == QMediaPlayer::PlayingState) setRate(1);
      break;
    case QMediaPlayer::EndOfMedia:
      backendReachedEnd();
      break;
    default:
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
    backend_->player->play();
    if (rateObserved_) reportPlay();
  }
  isPlaying_ = true;
}

void QVAudioPlayer::pause() {
  reportPause();
  if (backend_) {
    rate_ = 0;
    backend_->player->pause();
    if (rateObserved_) reportPause();
  }
  isPlaying_ = false;
}

void QVAudioPlayer::stop() {
  rateObserved_ = false;
  if (backend_) {
    QObject::disconnect(backend_->player.get(), nullptr, this, nullptr);
    backend_->player->stop();
    backend_.reset();
  }
  rate_ = 0;
  isPlaying_ = false;
}

double QVAudioPlayer::currentTime() const {
  if (!backend_) return kNotANumber;
  return static_cast<double>(backend_->player->position()) / 1000.0;
}

double QVAudioPlayer::duration() const {
  if (!backend_) return kNotANumber;
  const qint64 length = backend_->player->duration();
  return length > 0 ? static_cast<double>(length) / 1000.0 : kNotANumber;
}

void QVAudioPlayer::seekToTime(double seconds, std::function<void(bool finished)> completion) {
  if (!backend_) return;
  // The position is handed over in whole seconds.
  const auto wholeSeconds = static_cast<qint64>(seconds);
  const quint64 generation = ++seekGeneration_;
  backend_->player->setPosition(wholeSeconds * 1000);
  if (!completion) return;
  const QMediaPlayer* player = backend_->player.get();
  // A later seek, or the release of the player, interrupts this one.
  platform::dispatchMain([this, generation, player, completion = std::move(completion)] {
    completion(generation == seekGeneration_ && backend_ && backend_->player.get() == player);
  });
}
