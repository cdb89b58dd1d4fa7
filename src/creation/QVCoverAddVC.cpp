/*
 * Screen of the creation flow where a cover picture is chosen and the mixed song can be heard
 * before moving on. On load it builds a scroll view with the cover, and a lyric view over it,
 * above a player panel, stops the shared player and starts the flow's mix; the listen button stays
 * disabled until the mix yields something playable. Playback goes through the shared QVAudioPlayer
 * with this screen as its delegate, and a timer drives the slider, lyrics and time labels while
 * playing. A picked cover is kept in the song and saved as a draft; going on requires a cover and
 * pushes the submit route with the same flow.
 */
#include "creation/QVCoverAddVC.h"

#include "creation/QVCreationFlow.h"
#include "creation/QVSongCreateHelper.h"
#include "making/QVDraftHelper.h"
#include "platform/BuildSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Metrics.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ScrollView.h"
#include "screens/QVBarButtons.h"
#include "screens/QVImages.h"
#include "screens/QVProgressSlider.h"
#include "screens/QVSongLyricView.h"
#include "screens/QVStyle.h"
#include "screens/QVTimeHelper.h"
#include "screens/Routes.h"
#include "services/QVTracker.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>

#include <cmath>

using platform::ui::Button;

namespace {

constexpr int kPanelHeight = 150;
constexpr int kAddBtnSize = 60;
const QString kCoverNextEvent = QStringLiteral("create.flow_preview_next");

// Both time labels share this style and show zero until the first update.
QLabel* timeLabel(QWidget* parent, Qt::Alignment alignment) {
  auto* label = new QLabel(QStringLiteral("00:00"), parent);
  label->setFont(QVStyle::font(12));
  label->setAlignment(alignment | Qt::AlignVCenter);
  QVStyle::setTextColor(label, QVStyle::kLightGrayColor);
  return label;
}

}  // namespace

QVCoverAddVC::QVCoverAddVC(QObject* parent) : QVBaseVC(parent) {
  // The timer runs only while playing and not dragging: the play callback and a finished seek
  // start it; pause, finish and the start of a drag stop it.
  updateProgressSliderTimer_.setInterval(kProgressInterval);
  connect(&updateProgressSliderTimer_, &QTimer::timeout, this, [this] { updateProgressSlider(); });
}

// Delegating to the other constructor sets up the timer before the flow is attached.
QVCoverAddVC::QVCoverAddVC(std::shared_ptr<QVCreationFlow> flow, QObject* parent) : QVCoverAddVC(parent) {
  setCreationFlow(std::move(flow));
}

// A mix still under way is cancelled when the screen goes away.
QVCoverAddVC::~QVCoverAddVC() { creationFlow()->cancelMix(); }

void QVCoverAddVC::viewDidLoad() {
  QVBaseVC::viewDidLoad();
  setTitle(QStringLiteral("添加封面"));
  QWidget* root = view();
  const int width = platform::BuildSettings::current().windowWidth;

  scrollView_ = new platform::ui::ScrollView(root);
  scrollView_->setFrameShape(QFrame::NoFrame);
  scrollView_->setAlwaysBounceVertical(true);
  // The content starts under the navigation bar, which lies over the screen.
  scrollView_->setContentInset(
      {double(platform::ui::kStatusBarHeight + platform::ui::kNavigationBarHeight), 0, 0, 0});
  // Starts at the build's window size; the event filter then keeps it at the root view's size.
  scrollView_->setGeometry(0, 0, width, platform::BuildSettings::current().windowHeight);
  root->installEventFilter(this);
  // Starts at the smallest allowed offset, so the top of the content shows below the bar.
  scrollView_->setContentOffset(scrollView_->minimumOffset());
  QWidget* content = scrollView_->contentView();

  coverImageView_ = new platform::ui::ImageView(content);
  coverImageView_->setGeometry(0, 0, width, width);
  coverImageView_->setContentMode(platform::ui::ContentMode::AspectFill);
  // A song without a cover shows the placeholder, and nextStep refuses to go on until one is
  // picked.
  const QImage& cover = song().coverImage;
  coverImageView_->setImage(cover.isNull() ? QVImages::named(QStringLiteral("global_placeholder"))
                                           : QPixmap::fromImage(cover));
  // As a child of the cover view, the lyric view lies over the picture at the same square size.
  lyricView_ = new QVSongLyricView(QRect(0, 0, width, width), coverImageView_);

  addCoverBtn_ = new Button(coverImageView_);
  // Centred on the square cover: at a width of 375 the button sits at (157, 157).
  addCoverBtn_->setGeometry((width - kAddBtnSize) / 2, (width - kAddBtnSize) / 2, kAddBtnSize, kAddBtnSize);
  addCoverBtn_->setImage(QVImages::named(QStringLiteral("global_icon_add")));
  addCoverBtn_->setBackgroundImage(platform::ui::solidColorImage(QColor(255, 255, 255, 64)));
  addCoverBtn_->setCornerRadius(kAddBtnSize / 2.0);
  addCoverBtn_->setAccessibleName(QStringLiteral("添加封面"));
  connect(addCoverBtn_, &Button::clicked, this, [this] { addCoverImage(); });

  auto* panel = new QWidget(content);
  panel->setGeometry(0, width, width, kPanelHeight);
  panel->setAutoFillBackground(true);
  panel->setBackgroundRole(QPalette::Window);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, Qt::white);
  panel->setPalette(palette);
  buildPlayerPanel(panel);
  // The content height is the cover square plus the panel: at a width of 375, bottom() is 375 +
  // 150 - 1 = 524, so the height is 525.
  scrollView_->setContentSize(QSizeF(width, panel->geometry().bottom() + 1));

  setUpRightBtnWithText(*this, QStringLiteral("下一步"), [this] { nextStep(); });
  QVAudioPlayer::sharedPlayer()->stop();
  mixSong();
}

void QVCoverAddVC::buildPlayerPanel(QWidget* panel) {
  const int width = panel->width();
  currentPlaybackTimeLabel_ = timeLabel(panel, Qt::AlignLeft);
  currentPlaybackTimeLabel_->setGeometry(40, 20, 100, 16);
  durationTimeLabel_ = timeLabel(panel, Qt::AlignRight);
  // The right label ends 40 points from the edge, as the left one starts 40 in: 375 - 140 + 100 =
  // 335.
  durationTimeLabel_->setGeometry(width - 140, 20, 100, 16);

  progressSlider_ = new QVProgressSlider(panel);
  // bottom() is y + height - 1, so the slider's top is 20 + 16 - 1 + 1 + 8 = 44, 8 below the
  // labels.
  progressSlider_->setGeometry(40, currentPlaybackTimeLabel_->geometry().bottom() + 1 + 8, width - 80, 19);
  QPixmap thumb(12, 19);
  thumb.fill(QVStyle::kAccentColor);
  progressSlider_->setThumbImage(thumb);
  progressSlider_->setMinimumTrackTintColor(QVStyle::kAccentColor);
  progressSlider_->setMaximumTrackTintColor(QVStyle::kLightGrayColor);
  progressSlider_->setFraction(0);
  // Pressing stops the timer, value changes only refresh the labels, and releasing seeks.
  connect(progressSlider_, &QAbstractSlider::sliderPressed, this, [this] { progressSliderTouchDown(); });
  connect(progressSlider_, &QAbstractSlider::valueChanged, this, [this] { progressSliderValueChanged(); });
  connect(progressSlider_, &QAbstractSlider::sliderReleased, this, [this] { progressSliderDragEnded(); });

  listenBtn_ = new Button(panel);
  // 16 below the slider: 44 + 19 - 1 + 1 + 16 = 79.
  listenBtn_->setGeometry((width - 90) / 2, progressSlider_->geometry().bottom() + 1 + 16, 90, 40);
  listenBtn_->setFont(QVStyle::font(14));
  listenBtn_->setTitle(QStringLiteral("试听"), Button::State::Normal);
  listenBtn_->setTitle(QStringLiteral("暂停"), Button::State::Selected);
  const QPixmap listen = QVImages::named(QStringLiteral("song_icon_listen_disabled"));
  // Normal and Disabled share the listen icon; Selected shows the pause icon, since selected means
  // playing.
  listenBtn_->setImage(listen, Button::State::Normal);
  listenBtn_->setImage(listen, Button::State::Disabled);
  listenBtn_->setImage(QVImages::named(QStringLiteral("song_icon_pause_normal")), Button::State::Selected);
  listenBtn_->setBackgroundImage(platform::ui::solidColorImage(QVStyle::kAccentColor), Button::State::Normal);
  listenBtn_->setBackgroundImage(platform::ui::solidColorImage(QVStyle::kAccentColor),
                                 Button::State::Highlighted);
  for (const auto state :
       {Button::State::Disabled, Button::State::Selected, Button::State::SelectedHighlighted}) {
    listenBtn_->setBackgroundImage(platform::ui::solidColorImage(QVStyle::kLightGrayColor), state);
  }
  listenBtn_->setCornerRadius(5);
  // Enabled by previewReady or by a mix that succeeds.
  listenBtn_->setEnabled(false);
  connect(listenBtn_, &Button::clicked, this, [this] { listenBtnPressed(); });
}

bool QVCoverAddVC::eventFilter(QObject* watched, QEvent* event) {
  // The scroll view follows the root view's size through the filter installed in viewDidLoad.
  if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize)
    scrollView_->setGeometry(view()->rect());
  return QVBaseVC::eventFilter(watched, event);
}

void QVCoverAddVC::viewWillAppear(bool animated) {
  QVBaseVC::viewWillAppear(animated);
  showDarkNavigationBar();
}

void QVCoverAddVC::viewDidAppear(bool animated) {
  QVBaseVC::viewDidAppear(animated);
  QVTracker::trackBeginPageView(kPageView);
  // Resumes only if the preview was playing when the screen last disappeared, for example after a
  // pushed screen is popped.
  if (isPreviousPlaying_) playCreatedSong();
}

void QVCoverAddVC::viewDidDisappear(bool animated) {
  QVBaseVC::viewDidDisappear(animated);
  QVTracker::trackEndPageView(kPageView);
  QVAudioPlayer* player = QVAudioPlayer::sharedPlayer();
  // Remembered before pausing, so that viewDidAppear knows whether to resume.
  isPreviousPlaying_ = player->isPlaying();
  if (isPreviousPlaying_) player->pause();
}

// The plain PCM preview plays at once; the M4A, which is published, comes
// once encoded, and publishing waits for it.
void QVCoverAddVC::mixSong() {
  // The callbacks hold a QPointer, so an answer that comes after the screen is destroyed does
  // nothing.
  const QPointer<QVCoverAddVC> self(this);
  creationFlow()->mix().start([self](const QString& path) {
    if (self) self->previewReady(path);
  });
  creationFlow()->mix().whenDone([self](bool mixed) {
    if (self) self->mixFinished(mixed);
  });
}

void QVCoverAddVC::previewReady(const QString& path) {
  previewAudio_ = std::make_shared<QVFileModel>();
  // From now on playback uses this preview file instead of the song's own audio.
  previewAudio_->url = path;
  listenBtn_->setEnabled(true);
}

void QVCoverAddVC::mixFinished(bool mixed) {
  // A failed mix leaves the button as it was: enabled if the preview came, disabled if not.
  if (mixed) listenBtn_->setEnabled(true);
}

void QVCoverAddVC::playCreatedSong() {
  QVAudioPlayer* player = QVAudioPlayer::sharedPlayer();
  player->setUpWithAudio(previewAudio_ ? previewAudio_ : song().audio);
  // As the delegate, this screen receives the play, pause and finish callbacks that update the
  // button and the timer.
  player->setDelegate(this);
  player->play();
}

void QVCoverAddVC::listenBtnPressed() {
  // The toggled selection decides between play and pause; the player callbacks then set it again
  // to match.
  listenBtn_->setSelected(!listenBtn_->isSelected());
  if (listenBtn_->isSelected()) {
    playCreatedSong();
  } else {
    QVAudioPlayer::sharedPlayer()->pause();
  }
}

// The song's length as last reported: a stopped player (at the end of the
// song) no longer knows it, and the labels keep showing it.
double QVCoverAddVC::duration() {
  const double seconds = QVAudioPlayer::sharedPlayer()->duration();
  // NaN, infinite and zero lengths are ignored: a stopped player reporting 0 leaves the last known
  // 183.5 in place.
  if (std::isfinite(seconds) && seconds > 0) knownDuration_ = seconds;
  return knownDuration_;
}

void QVCoverAddVC::updateProgressSlider() {
  QVAudioPlayer* player = QVAudioPlayer::sharedPlayer();
  // No updates while the user drags or while the player is paused, so the thumb never jumps under
  // the finger.
  if (isDragging_ || !player->isPlaying()) return;
  const double now = player->currentTime();
  lyricView_->updateDraftLyricWithTimepoint(now);
  const double total = duration();
  if (total > 0 && std::isfinite(now)) {
    // Blocking signals keeps this move from firing valueChanged; the labels are updated below
    // instead.
    const QSignalBlocker quiet(progressSlider_);
    progressSlider_->setFraction(static_cast<float>(now / total));
  }
  updateTimeLabel();
}

void QVCoverAddVC::updateTimeLabel() {
  const double total = duration();
  // The elapsed time comes from the slider, so during a drag it shows where the release will seek:
  // 0.5 of 200 s shows 100 s.
  currentPlaybackTimeLabel_->setText(QVTimeHelper::formatTime(total * progressSlider_->fraction()));
  durationTimeLabel_->setText(QVTimeHelper::formatTime(total));
}

void QVCoverAddVC::invalidateUpdateProgressSliderTimer() { updateProgressSliderTimer_.stop(); }

void QVCoverAddVC::progressSliderTouchDown() {
  isDragging_ = true;
  invalidateUpdateProgressSliderTimer();
}

void QVCoverAddVC::progressSliderValueChanged() { updateTimeLabel(); }

void QVCoverAddVC::progressSliderDragEnded() {
  isDragging_ = false;
  updateTimeLabel();
  // Whole seconds: 65.9 s seeks to 65 s.
  const double target = std::floor(duration() * progressSlider_->fraction());
  QPointer<QVCoverAddVC> self(this);
  // The timer restarts only after the seek has finished, so the slider is not pulled back to the
  // old time; an unfinished seek leaves it stopped until the next play callback.
  QVAudioPlayer::sharedPlayer()->seekToTime(target, [self](bool finished) {
    if (self && finished) self->updateProgressSliderTimer_.start();
  });
}

void QVCoverAddVC::audioPlayerDidPlay(QVAudioPlayer* /*player*/) {
  updateProgressSliderTimer_.start();
  listenBtn_->setSelected(true);
  // The lyrics are loaded again each time playback starts.
  lyricView_->setUpWithLyrics(song().editLyrics());
}

void QVCoverAddVC::audioPlayerDidPause(QVAudioPlayer* /*player*/) {
  invalidateUpdateProgressSliderTimer();
  listenBtn_->setSelected(false);
}

void QVCoverAddVC::audioPlayerDidFinishPlaying(QVAudioPlayer* /*player*/) {
  invalidateUpdateProgressSliderTimer();
  listenBtn_->setSelected(false);
  // At the end the slider goes back to the start and the elapsed label to zero, over the kept
  // duration.
  progressSlider_->setFraction(0);
  updateTimeLabel();
}

void QVCoverAddVC::addCoverImage() {
  // The preview rests while the picker is up.
  QVAudioPlayer* player = QVAudioPlayer::sharedPlayer();
  // The preview counts as playing only while this screen is the player's delegate, so another
  // screen's audio is never resumed here.
  const bool wasPlaying = player->isPlaying() && player->delegate() == this;
  if (wasPlaying) player->pause();
  platform::ui::ImagePicker::Request request;
  request.sourceType = platform::ui::ImagePicker::SourceType::PhotoLibrary;
  request.allowsEditing = true;
  QPointer<QVCoverAddVC> self(this);
  platform::ui::ImagePicker::shared()->pick(
      *this, request, [self, wasPlaying](std::optional<platform::ui::ImagePicker::Result> result) {
        // The screen may be gone by the time the picker answers.
        if (!self) return;
        // A pick with no result changes nothing, but a paused preview still resumes.
        if (result) self->didPickCoverImage(result->editedImage);
        if (wasPlaying) self->playCreatedSong();
      });
}

void QVCoverAddVC::didPickCoverImage(const QImage& image) {
  // An empty edited image is ignored, and the current cover stays.
  if (image.isNull()) return;
  coverImageView_->setImage(QPixmap::fromImage(image));
  // Kept in the song for nextStep's check, and saved through the draft helper.
  song().coverImage = image;
  QVDraftHelper::shared().saveCoverImage(image);
}

void QVCoverAddVC::nextStep() {
  // Without a cover the failure is tracked with its reason and an error is shown; the screen
  // stays.
  if (song().coverImage.isNull()) {
    QVTracker::trackEvent(kCoverNextEvent, {{QStringLiteral("result"), QStringLiteral("fail")},
                                            {QStringLiteral("fail.reason"), QStringLiteral("未添加封面")}});
    platform::ui::ProgressOverlay::showError(QStringLiteral("请选择封面"));
    return;
  }
  QVTracker::trackEvent(kCoverNextEvent, {{QStringLiteral("result"), QStringLiteral("success")}});
  // Nothing is pushed when the screen is not in a navigation stack.
  if (platform::ui::NavigationController* navigation = navigationController()) {
    // The submit screen receives the same flow object.
    pushCreationRoute(*navigation, Routes::kSongSubmit, creationFlow());
  }
}
