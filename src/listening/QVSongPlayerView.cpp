/*
 * Builds and runs the square song player: the cover, a full-size play button over it, the lyric
 * view, the bullet overlay, and a bottom bar with the position slider, the time label and the play
 * count. setUpWithSong hands the song to the shared audio player and starts it. The player's play,
 * pause and finish reports then start or stop a 100 ms timer that moves the lyric, slider and
 * label, and they play or pause the overlay. While the slider is dragged the timer is stopped and
 * ticks are ignored; on release the player seeks, and the timer restarts once the seek finishes.
 */
#include "listening/QVSongPlayerView.h"

#include "listening/QVListeningImages.h"
#include "model/QVLrcHelper.h"
#include "model/QVSongModel.h"
#include "platform/BuildSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureClaim.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "screens/QVImageLoading.h"
#include "screens/QVProgressSlider.h"
#include "screens/QVSongLyricView.h"
#include "screens/QVStyle.h"
#include "screens/QVTimeHelper.h"
#include "songgrid/QVBrowseStyle.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>

#include <cmath>
#include <optional>

using platform::ui::Button;
using platform::ui::ContentMode;
using platform::ui::ImageView;

namespace {

std::optional<QString> audioUrlOf(const std::shared_ptr<QVSongModel>& song) {
  // Gives nullopt when there is no song or no audio. setUpWithSong compares these values to tell a
  // new file from the same one.
  return song && song->audio ? song->audio->url : std::nullopt;
}

constexpr int kPlayerTextLeft = 12;
constexpr int kTimeLabelWidth = 120;
constexpr int kPlayerFontSize = 12;
// The count is measured a size larger than it draws, which leaves it room.
constexpr int kCountMeasureSize = 14;
// An alpha of 51 out of 255 is a 20% black shade that dims the cover behind the play icon.
const QColor kShade(0, 0, 0, 51);
// An alpha of 128 is about half opaque; this colour is used for the part of the track not yet
// played.
const QColor kTrackRest(0, 0, 0, 128);

}  // namespace

QVSongPlayerView::QVSongPlayerView(const QRect& /*frame*/, QWidget* parent,
                                   platform::RepeatingTimerFactory bulletTimers,
                                   QVBulletListView::RandomSource bulletRandom)
    : QWidget(parent),
      coverImageView_(new ImageView(this)),
      playBtn_(new Button(this)),
      lyricView_(nullptr),
      bulletListView_(nullptr) {
  const int side = platform::BuildSettings::current().windowWidth;
  setGeometry(0, 0, side, side);

  coverImageView_->setObjectName(QStringLiteral("coverImageView"));
  coverImageView_->setGeometry(0, 0, side, side);
  coverImageView_->setContentMode(ContentMode::AspectFill);

  playBtn_->setObjectName(QStringLiteral("playBtn"));
  playBtn_->setGeometry(0, 0, side, side);
  playBtn_->setBackgroundImage(platform::ui::solidColorImage(kShade));
  playBtn_->setImage(listeningImage(QStringLiteral("song_icon_play")), Button::State::Normal);
  // A transparent 1×1 image for the selected state hides the play icon while the song plays.
  QPixmap clear(1, 1);
  clear.fill(Qt::transparent);
  playBtn_->setImage(clear, Button::State::Selected);
  playBtn_->setAccessibleName(QStringLiteral("播放"));
  connect(playBtn_, &QAbstractButton::clicked, this, [this] { playBtnPressed(); });

  // The lyric view stops kBarHeight (19) pixels short of the bottom, leaving the bar clear.
  lyricView_ = new QVSongLyricView(QRect(0, 0, side, side - kBarHeight), this);

  // The overlay is created after the play button, so it sits above it and gets the taps.
  bulletListView_ =
      new QVBulletListView(QRect(0, 0, side, side), this, std::move(bulletTimers), std::move(bulletRandom));
  bulletListView_->setObjectName(QStringLiteral("bulletListView"));
  bulletListView_->setDataSouce(this);
  bulletListView_->setDelegate(this);
  // Because the overlay covers the play button, a single tap on it is turned into the play toggle.
  new platform::ui::TapGestureRecognizer(bulletListView_, 1, [this] { fakePlayBtnPressed(); });

  buildProgressBar(side);
  // A drag that starts on the player is the player's: the page under it
  // does not scroll.
  bulletListView_->installEventFilter(this);
  progressSlider_->installEventFilter(this);

  updateProgressSliderTimer_.setInterval(kProgressInterval);
  // A precise timer keeps the 100 ms ticks close to schedule, so lyric lines change in time.
  updateProgressSliderTimer_.setTimerType(Qt::PreciseTimer);
  connect(&updateProgressSliderTimer_, &QTimer::timeout, this, [this] { updateProgressSlider(); });
}

void QVSongPlayerView::buildProgressBar(int side) {
  progressSlider_ = new QVProgressSlider(this);
  progressSlider_->setObjectName(QStringLiteral("progressSlider"));
  progressSlider_->setGeometry(0, side - kBarHeight, side, kBarHeight);
  // The thumb is a solid accent block 12 pixels wide and as tall as the bar.
  QPixmap thumb(12, kBarHeight);
  thumb.fill(QVStyle::kAccentColor);
  progressSlider_->setThumbImage(thumb);
  progressSlider_->setMinimumTrackTintColor(QVStyle::kAccentColor);
  progressSlider_->setMaximumTrackTintColor(kTrackRest);
  progressSlider_->setFraction(0);
  connect(progressSlider_, &QAbstractSlider::sliderPressed, this, [this] { progressSliderTouchDown(); });
  // valueChanged also fires when the code sets the fraction. Together with the signal blockers
  // around setFraction, this check leaves only user drags to refresh the label here.
  connect(progressSlider_, &QAbstractSlider::valueChanged, this, [this] {
    if (isDragging_) progressSliderValueChanged();
  });
  connect(progressSlider_, &QAbstractSlider::sliderReleased, this, [this] { progressSliderDragEnded(); });

  currentPlaybackTimeLabel_ = QVBrowseStyle::makeLabel(this, kPlayerFontSize, Qt::white);
  currentPlaybackTimeLabel_->setObjectName(QStringLiteral("currentPlaybackTimeLabel"));
  currentPlaybackTimeLabel_->setGeometry(kPlayerTextLeft, side - kBarHeight, kTimeLabelWidth, kBarHeight);
  // The label lies over the slider, so it lets presses through to it; the play count below does
  // the same.
  currentPlaybackTimeLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);

  playCountIcon_ = new ImageView(listeningImage(QStringLiteral("global_icon_listen")), this);
  playCountIcon_->setContentMode(ContentMode::AspectFit);
  playCountIcon_->setAttribute(Qt::WA_TransparentForMouseEvents);
  playCountLabel_ = QVBrowseStyle::makeLabel(this, kPlayerFontSize, Qt::white);
  playCountLabel_->setObjectName(QStringLiteral("playCountLabel"));
  playCountLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // A placeholder, so that updatePlayCount can lay out the count before a song is set.
  playCountLabel_->setText(QStringLiteral("0"));
  updatePlayCount();
}

bool QVSongPlayerView::eventFilter(QObject* watched, QEvent* event) {
  // The claim is taken on press and given back on release. The event is not consumed, so the
  // slider and the overlay still get it.
  if (event->type() == QEvent::MouseButtonPress) platform::ui::GestureClaim::claim(this);
  if (event->type() == QEvent::MouseButtonRelease) platform::ui::GestureClaim::release(this);
  return QWidget::eventFilter(watched, event);
}

void QVSongPlayerView::setUpWithSong(std::shared_ptr<QVSongModel> song) {
  // The cached length is cleared only when the audio URL changes. The same file, or no song twice,
  // keeps it.
  if (audioUrlOf(song) != audioUrlOf(song_)) knownLength_ = 0;
  song_ = std::move(song);
  audioPlayer_ = QVAudioPlayer::sharedPlayer();
  // The shared player reports to whichever view set itself as delegate last.
  audioPlayer_->setDelegate(this);
  qv_setImageWithFile(coverImageView_, song_ ? song_->cover : nullptr);
  audioPlayer_->setUpWithAudio(song_ ? song_->audio : nullptr);
  audioPlayer_->play();
  updateTimeLabel();
  playCountLabel_->setText(QString::number(song_ ? song_->playCount : 0));
  updatePlayCount();
  // With no lyrics, or lyrics that do not parse, an empty list clears the lyric view.
  const auto lines = song_ && song_->lrc ? QVLrcHelper::parseLyric(*song_->lrc) : std::nullopt;
  lyricView_->setUpWithLyrics(lines.value_or(QVLyricLines{}));
}

void QVSongPlayerView::playBtnPressed() {
  // The selected state is flipped first, so the branch below reads the new state: selected means
  // "play now".
  showPlaying(!playBtn_->isSelected());
  QVAudioPlayer* player = QVAudioPlayer::sharedPlayer();
  if (playBtn_->isSelected()) {
    audioPlayer_ = player;
    player->setDelegate(this);
    // The song's audio is set again, because the shared player may hold another song's.
    player->setUpWithAudio(song_ ? song_->audio : nullptr);
    player->play();
  } else {
    player->pause();
  }
}

void QVSongPlayerView::showPlaying(bool playing) {
  playBtn_->setSelected(playing);
  // The cover is the play button: a screen reader says what pressing it does.
  playBtn_->setAccessibleName(playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
}

void QVSongPlayerView::fakePlayBtnPressed() { playBtnPressed(); }

const QVBulletBuckets* QVSongPlayerView::preparedBullets() {
  return dataSource_ != nullptr ? dataSource_->preparedBullets() : nullptr;
}

double QVSongPlayerView::currentTime() {
  if (!audioPlayer_) return 0;
  const double seconds = audioPlayer_->currentTime();
  // A time that is not finite reads as 0 for the overlay.
  return std::isfinite(seconds) ? seconds : 0;
}

bool QVSongPlayerView::isBulletOpen() { return dataSource_ != nullptr && dataSource_->isBulletOpen(); }

void QVSongPlayerView::showVCWithRoute(const QString& route) {
  if (delegate_ != nullptr) delegate_->showVCWithRoute(route);
}

void QVSongPlayerView::audioPlayerDidPlay(QVAudioPlayer* /*player*/) {
  startUpdatingProgress();
  showPlaying(true);
  bulletListView_->playBullet();
}

void QVSongPlayerView::audioPlayerDidPause(QVAudioPlayer* /*player*/) {
  stopUpdatingProgress();
  showPlaying(false);
  bulletListView_->pauseBullet();
}

void QVSongPlayerView::audioPlayerDidFinishPlaying(QVAudioPlayer* /*player*/) {
  stopUpdatingProgress();
  showPlaying(false);
  {
    // The blocker keeps the reset from emitting valueChanged.
    const QSignalBlocker quiet(progressSlider_);
    progressSlider_->setFraction(0);
  }
  // After the reset the label shows zero over the cached length.
  updateTimeLabel();
}

void QVSongPlayerView::updateProgressSlider() {
  // A tick does nothing while a drag is under way, so it does not overwrite the position being
  // chosen.
  if (isDragging_ || !audioPlayer_ || !audioPlayer_->isPlaying()) return;
  const double now = audioPlayer_->currentTime();
  lyricView_->updateLyricWithTimepoint(now);
  const double total = playerDuration();
  {
    const QSignalBlocker quiet(progressSlider_);
    // For example, 53.9 s of 215.6 s gives a fraction of 0.25. A zero length, or a time that is
    // not finite, gives 0.
    progressSlider_->setFraction(total > 0 && std::isfinite(now) ? static_cast<float>(now / total) : 0.0f);
  }
  updateTimeLabel();
}

void QVSongPlayerView::updateTimeLabel() {
  const double total = playerDuration();
  // The elapsed part comes from the slider, not the player. During a drag the label therefore
  // shows where a release would seek: 0.5 of 215.6 s shows 107.8 s.
  currentPlaybackTimeLabel_->setText(QStringLiteral("%1/%2").arg(
      QVTimeHelper::formatTime(total * progressSlider_->fraction()), QVTimeHelper::formatTime(total)));
}

void QVSongPlayerView::progressSliderTouchDown() {
  isDragging_ = true;
  stopUpdatingProgress();
}

void QVSongPlayerView::progressSliderValueChanged() { updateTimeLabel(); }

void QVSongPlayerView::progressSliderDragEnded() {
  isDragging_ = false;
  updateTimeLabel();
  if (audioPlayer_) {
    // Whole seconds, cut toward zero: 0.5 of 215.6 s seeks to 107 s.
    const double target = std::trunc(playerDuration() * progressSlider_->fraction());
    QPointer<QVSongPlayerView> self(this);
    // Progress restarts only if the seek finished and the view still exists.
    audioPlayer_->seekToTime(target, [self](bool finished) {
      if (self && finished) self->startUpdatingProgress();
    });
  }
  // The delegate is told as soon as the seek is sent, before the seek completes.
  if (delegate_ != nullptr) delegate_->songPlayerViewProgressSliderDragEnded(this, progressSlider_);
}

void QVSongPlayerView::updatePlayCount() {
  const QString text = playCountLabel_->text();
  const int width =
      static_cast<int>(std::ceil(QFontMetricsF(QVStyle::font(kCountMeasureSize)).horizontalAdvance(text)));
  const int top = height() - kBarHeight;
  // The count is placed against the right edge with a margin of kPlayerTextLeft. With a width of
  // 375 and text 20 wide, the label starts at 343 and the icon, a square of bar height, at 324.
  playCountLabel_->setGeometry(this->width() - width - kPlayerTextLeft, top, width, kBarHeight);
  playCountIcon_->setGeometry(playCountLabel_->x() - kBarHeight, top, kBarHeight, kBarHeight);
}

void QVSongPlayerView::startUpdatingProgress() {
  // QTimer::start restarts a running timer, so without this check repeated play reports would keep
  // pushing the next tick back.
  if (!updateProgressSliderTimer_.isActive()) updateProgressSliderTimer_.start();
}

void QVSongPlayerView::stopUpdatingProgress() { updateProgressSliderTimer_.stop(); }

// The player knows the length only while it holds the song; once the song
// has ended (and the player let go of it) the length it had is kept. 0 until
// it is first known.
double QVSongPlayerView::playerDuration() {
  // The player's duration is trusted only while it holds this song's audio, and only when it is
  // finite and positive.
  if (audioPlayer_ && song_ && audioPlayer_->isCurrentPlaying(song_->audio)) {
    const double seconds = audioPlayer_->duration();
    if (std::isfinite(seconds) && seconds > 0) knownLength_ = seconds;
  }
  return knownLength_;
}
