/*
 * Connects a song's bullet comments to its player view and input bar. The stored switch decides
 * whether blocks are fetched. Fetched bullets merge into buckets that the overlay reads through
 * this data source. Focusing the input fixes the time point that the next sent bullet carries. A
 * send passes the sign-in gate, goes through the sender, and on success is echoed straight onto
 * the overlay with the input cleared.
 */
#include "listening/QVSongBulletController.h"

#include "listening/QVBulletAPIs.h"
#include "listening/QVBulletModel.h"
#include "model/QVUserModel.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/TextField.h"
#include "screens/QVTimeHelper.h"
#include "services/QVTracker.h"

#include <QEvent>

#include <cmath>
#include <variant>

using platform::ui::ProgressOverlay;

QVSongBulletController::QVSongBulletController(QString songId, QVSongPlayerView* playerView,
                                               QVFooterInputView* inputView, SignInGate signInGate,
                                               QObject* parent)
    : QObject(parent),
      songId_(std::move(songId)),
      playerView_(playerView),
      inputView_(inputView),
      signInGate_(std::move(signInGate)),
      sender_(songId_) {
  // Either view may be null; each one that is there calls back into this object from now on.
  if (playerView_) playerView_->setDataSource(this);
  if (inputView_) {
    inputView_->setDelegate(this);
    // This filter is what lets eventFilter see the field's FocusIn and record the time point.
    inputView_->inputTextField()->installEventFilter(this);
  }
}

QVSongBulletController::~QVSongBulletController() {
  // The views may outlive this object, so they are unhooked here and never call back into a
  // destroyed data source or delegate.
  if (playerView_) playerView_->setDataSource(nullptr);
  if (inputView_) inputView_->setDelegate(nullptr);
}

bool QVSongBulletController::storedIsBulletOpen() {
  // The key stores "closed", so the missing value false reads as open.
  return !platform::UserDefaults::value(kBulletCloseKey, false).toBool();
}

void QVSongBulletController::setIsBulletOpen(bool open) {
  isBulletOpen_ = open;
  if (playerView_) {
    if (open) {
      playerView_->bulletListView()->playBullet();
      loadBullets();
    } else {
      playerView_->bulletListView()->resetBullet();
    }
  }
  // Stored inverted, as "closed", to match storedIsBulletOpen.
  platform::UserDefaults::setValue(kBulletCloseKey, !open);
}

void QVSongBulletController::bulletBtnPressed() {
  setIsBulletOpen(!isBulletOpen_);
  QVTracker::trackEvent(isBulletOpen_ ? kShowEvent : kHideEvent);
}

void QVSongBulletController::loadBullets() {
  if (!isBulletOpen_ || !playerView_) return;
  auto api = std::make_shared<QVBulletListAPI>();
  api->songId = songId_;
  api->limit = kBlockLimit;
  // Block index from the current time: at 75 s, floor(75 / 30) = 2, so the request asks for block
  // 2, up to 500 bullets.
  api->block = static_cast<quint64>(std::floor(playerView_->currentTime() / kBlockSeconds));
  api->setCompletionHandler([this](const QVMappedResponse& response) {
    const auto bullets = response.objects<QVBulletModel>();
    // An empty answer leaves the buckets and the overlay as they were.
    if (!bullets.empty()) merge(bullets);
  });
  requests_.send(api);
}

void QVSongBulletController::merge(const std::vector<std::shared_ptr<QVBulletModel>>& bullets) {
  // The buckets are made on the first non-empty answer, so preparedBullets() is null until then.
  if (!preparedBullets_) preparedBullets_ = std::make_unique<QVBulletBuckets>();
  QVAudioPlayer* player = playerView_ ? playerView_->audioPlayer() : nullptr;
  // With no player view or player, NaN is passed as the duration.
  preparedBullets_->merge(bullets, player ? player->duration() : std::nan(""));
  // The overlay is restarted only while the shared player plays, so a paused song gets no flying
  // bullets.
  if (playerView_ && QVAudioPlayer::sharedPlayer()->isPlaying()) playerView_->bulletListView()->playBullet();
}

const QVBulletBuckets* QVSongBulletController::preparedBullets() { return preparedBullets_.get(); }

void QVSongBulletController::recordBulletTimepoint() {
  const double seconds = playerView_ ? playerView_->currentTime() : 0;
  // Seconds to milliseconds: focusing at 12.5 s stores 12500.
  bulletTimepoint_ = seconds * 1000;
  if (inputView_) {
    inputView_->inputTextField()->setPlaceholderText(
        QStringLiteral("在 %1 发射弹幕...").arg(QVTimeHelper::formatTime(seconds)));
  }
}

bool QVSongBulletController::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) recordBulletTimepoint();
  return QObject::eventFilter(watched, event);
}

void QVSongBulletController::sendBulletWithContent(const QString& content) {
  // Tracked before the blank check, so blank attempts are counted too.
  QVTracker::trackEvent(kSendEvent);
  if (content.trimmed().isEmpty()) return;
  if (signInGate_ && !signInGate_()) return;
  // Captured now, so a refocus while the request is out does not move the echo.
  const double timepoint = bulletTimepoint_;
  sender_.send(content, static_cast<qint64>(timepoint),
               [this, timepoint](const QVBulletSender::Outcome& outcome) {
                 // On success the echo flies 5000 ms past the written point, so 12500 becomes
                 // 17500.
                 if (const auto* bullet = std::get_if<std::shared_ptr<QVBulletModel>>(&outcome)) {
                   (*bullet)->setTimepoint(timepoint + kEchoDelayMilliseconds);
                   (*bullet)->owner = QVUserModel::currentUser();
                   showEcho(*bullet);
                 } else {
                   const QString& reason = std::get<QString>(outcome);
                   // A failure with an empty reason shows the generic failure text.
                   ProgressOverlay::showError(reason.isEmpty() ? kNotSentText : reason);
                 }
               });
}

void QVSongBulletController::showEcho(std::shared_ptr<QVBulletModel> bullet) {
  // The echo goes to the overlay directly, not into the buckets.
  if (playerView_) playerView_->bulletListView()->createBulletView(std::move(bullet));
  if (inputView_) inputView_->clearInputView();
  ProgressOverlay::showSuccess(kSentText);
}
