#include "platform/MediaPlayerBackend.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QMetaObject>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>

namespace platform::media {
namespace {

// Back-end objects are released with deleteLater: the end of a file releases
// them from inside one of their own signals.
struct LaterDeleter {
  void operator()(QObject* object) const {
    if (object != nullptr) object->deleteLater();
  }
};

class QtMediaPlayback final : public MediaPlayback {
 public:
  QtMediaPlayback(const QUrl& location, QObject* owner, std::function<void(MediaPlaybackEvent)> report)
      : output_(new QAudioOutput()), player_(new QMediaPlayer(owner)), report_(std::move(report)) {
    player_->setAudioOutput(output_.get());
    player_->setSource(location);
    connections_[0] = QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, player_.get(),
                                       [this] { send(MediaPlaybackEvent::Failed); });
    connections_[1] = QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged, player_.get(),
                                       [this](QMediaPlayer::MediaStatus status) { statusChanged(status); });
  }

  // Disconnected first: what the player still has on its way (its end, a
  // stall, a failure) must not reach whoever loaded the next file.
  ~QtMediaPlayback() override {
    for (const QMetaObject::Connection& connection : connections_) QObject::disconnect(connection);
    player_->stop();
  }

  void play() override { player_->play(); }
  void pause() override { player_->pause(); }
  qint64 position() const override { return player_->position(); }
  qint64 duration() const override { return player_->duration(); }
  void setPosition(qint64 milliseconds) override { player_->setPosition(milliseconds); }

 private:
  void statusChanged(QMediaPlayer::MediaStatus status) {
    switch (status) {
      case QMediaPlayer::StalledMedia:
        send(MediaPlaybackEvent::Stalled);
        break;
      case QMediaPlayer::InvalidMedia:
        send(MediaPlaybackEvent::Failed);
        break;
      case QMediaPlayer::BufferedMedia:
        if (player_->playbackState() == QMediaPlayer::PlayingState) send(MediaPlaybackEvent::Resumed);
        break;
      case QMediaPlayer::EndOfMedia:
        send(MediaPlaybackEvent::Ended);
        break;
      default:
        break;
    }
  }

  // The receiver may release this playback while it handles the event: the
  // call runs on a copy, and nothing of this object is touched after it.
  void send(MediaPlaybackEvent event) const {
    const auto report = report_;
    report(event);
  }

  std::unique_ptr<QAudioOutput, LaterDeleter> output_;
  std::unique_ptr<QMediaPlayer, LaterDeleter> player_;
  std::function<void(MediaPlaybackEvent)> report_;
  QMetaObject::Connection connections_[2];
};

class QtMediaPlayerBackend final : public MediaPlayerBackend {
 public:
  std::unique_ptr<MediaPlayback> open(const QUrl& location, QObject* owner,
                                      std::function<void(MediaPlaybackEvent)> report) const override {
    return std::make_unique<QtMediaPlayback>(location, owner, std::move(report));
  }
};

}  // namespace
}  // namespace platform::media

// Built with hidden visibility: this is the only symbol the module shows.
extern "C" __attribute__((visibility("default"))) const platform::MediaPlayerBackend*
tunora_media_player_backend(int version) {
  static const platform::media::QtMediaPlayerBackend backend;
  return version == platform::kMediaPlayerBackendVersion ? &backend : nullptr;
}
