/*
 * Runs the song page: a table whose header is the square player and whose single row is the song's
 * info cell, with a bullet input bar pinned below. A song set before the view loads is shown at
 * once. The view model then loads the song by the route's songId, and finishLoadingData swaps the
 * loaded song in and sets the player up again. The player is made once and kept by the page, so a
 * table rebuilt after a memory warning gets it back. Appearing and disappearing resume, pause or
 * stop the shared audio player, and the bar fades in as the page scrolls past the player.
 */
#include "listening/QVSongVC.h"

#include "listening/QVListeningImages.h"
#include "listening/QVSongFirstCreateView.h"
#include "listening/QVSongReport.h"
#include "listening/QVSongSharing.h"
#include "listening/QVVoteAction.h"
#include "model/QVSongModel.h"
#include "network/QVFollowAction.h"
#include "platform/BuildSettings.h"
#include "platform/Dispatch.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Metrics.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewAlpha.h"
#include "screens/QVBarButtons.h"
#include "screens/QVNavigationBarFade.h"
#include "screens/QVRouting.h"
#include "screens/QVSignInGate.h"
#include "screens/Routes.h"
#include "services/QVAudioPlayer.h"
#include "services/QVRateHelper.h"
#include "services/QVTracker.h"

using platform::ui::AlertAction;
using platform::ui::AlertController;
using platform::ui::ProgressOverlay;
using platform::ui::TableView;

namespace {

const QString kInfoCellIdentifier = QStringLiteral("QVSongInfoCell");
const QString kReportFailedText = QStringLiteral("举报失败");

// The player is a square as wide as the window.
int playerSide() { return platform::BuildSettings::current().windowWidth; }

}  // namespace

QVSongVC::QVSongVC(QObject* parent) : QVBaseTableVC(parent) {}

QVSongVC::~QVSongVC() { detachFromViewModels(); }

// Called before the view loads, so viewDidLoad can show the song before the request returns.
void QVSongVC::setSong(std::shared_ptr<QVSongModel> song) { song_ = std::move(song); }

QString QVSongVC::songId() const { return routeParameters().value(QStringLiteral("songId")); }

std::shared_ptr<QVSongViewModel> QVSongVC::songViewModel() {
  // Built once, for the id in the route.
  if (!songViewModel_) {
    songViewModel_ = std::make_shared<QVSongViewModel>();
    songViewModel_->_id = songId();
    songViewModel_->setBaseListVC(this);
  }
  return songViewModel_;
}

void QVSongVC::viewDidLoad() {
  QVBaseTableVC::viewDidLoad();
  addFooterInputView();
  // Only the value "1" counts. A missing or other value, "true" included, gives 0 from toInt and
  // so false.
  isCreate_ = routeParameters().value(QStringLiteral("isCreate")).toInt() == 1;
  // The login check holds a QPointer, so once the page is gone it answers false.
  bulletController_ = new QVSongBulletController(
      songId(), songPlayerView(), footerInputView_,
      [page = QPointer<QVSongVC>(this)] { return page && page->isLogin(); }, this);
  bulletController_->setIsBulletOpen(QVSongBulletController::storedIsBulletOpen());
  if (song_) {
    setTitle(song_->name.value_or(QString()));
    setUpPlayerWithSong();
    tableView()->reloadData();
  } else {
    setTitle(QString());
  }
  // The song is always requested, even when one was handed in, so the page ends with the server's
  // copy.
  songViewModel()->loadData();
  barHeight_ = platform::ui::kNavigationBarHeight + platform::ui::kStatusBarHeight;
  // The scroll offset at which the player's bottom meets the bars. For example, a 375 wide window
  // with 64 of bars gives 311.
  offsetYThresHold_ = playerSide() - barHeight_;
  setUpNavigationBarRightBtn();
  showFirstCreateTipOnce();
  userObservation_ = platform::NotificationCenter::defaultCenter().addObserver(
      kUserNotification, [page = QPointer<QVSongVC>(this)](const platform::Notification& notification) {
        // The handler moves the work to the main thread and skips it if the page is gone by then.
        platform::onMainThreadWhileAlive(
            page, [notification](QVSongVC& self) { self.notificationUserChange(notification); });
      });
}

// The header runs under the navigation bar, and the table scrolls clear of
// the input bar, which stays above it like the creation hint. A table made
// anew after a memory warning gets the page's player back on top.
void QVSongVC::tableViewDidEnterView(TableView& table) {
  platform::ui::EdgeInsets inset = table.contentInset();
  inset.top = 0;
  inset.bottom += QVFooterInputView::kHeight;
  table.setContentInset(inset);
  table.setContentOffset(QPointF(0, 0));
  // Lowered so the input bar and the creation hint stay on top of the table.
  table.lower();
  if (song_ && songPlayerView_) table.setTableHeaderView(songPlayerView_);
}

// Out of sight the table goes; the player, with its playback and bullets,
// belongs to the page and is kept for the next table.
void QVSongVC::didReceiveMemoryWarning() {
  // Only an off-screen page lets its table go, so only then is the player moved out of it first.
  if (isViewLoaded() && !isViewInWindow()) keepPlayerView();
  QVBaseTableVC::didReceiveMemoryWarning();
}

void QVSongVC::keepPlayerView() {
  // When the player is already the view's child, there is nothing to do.
  if (!songPlayerView_ || songPlayerView_->parentWidget() == view()) return;
  songPlayerView_->hide();
  songPlayerView_->setParent(view());
}

void QVSongVC::showFirstCreateTipOnce() {
  // The stored flag makes the hint show once, and only on pages opened with isCreate=1.
  if (!isCreate_ || platform::UserDefaults::value(QVSongFirstCreateView::kShownKey).toBool()) return;
  songFirstCreateView_ = new QVSongFirstCreateView(view()->rect());
  fillView(songFirstCreateView_);
  songFirstCreateView_->raise();
  platform::UserDefaults::setValue(QVSongFirstCreateView::kShownKey, true);
}

void QVSongVC::finishLoadingData() {
  // With nothing loaded, or an object that is not a song, the page keeps its current song and
  // skips the base class.
  const auto loaded = songViewModel()->objectAs<QVSongModel>();
  if (!loaded) return;
  song_ = loaded;
  setUpPlayerWithSong();
  setTitle(song_->name.value_or(QString()));
  setUpNavigationBar();
  // The base class runs last, so its reload sees the new song.
  QVBaseTableVC::finishLoadingData();
}

QVSongPlayerView* QVSongVC::songPlayerView() {
  if (!songPlayerView_) {
    // Kept by the page, out of sight, until a song puts it on the table.
    songPlayerView_ = new QVSongPlayerView(QRect(), view());
    songPlayerView_->hide();
    songPlayerView_->setObjectName(QStringLiteral("songPlayerView"));
    songPlayerView_->setDelegate(this);
  }
  return songPlayerView_;
}

void QVSongVC::setUpPlayerWithSong() {
  QVSongPlayerView* player = songPlayerView();
  player->setUpWithSong(song_);
  // The header is replaced only when it differs, so a call with the header already in place leaves
  // the table alone.
  if (tableView()->tableHeaderView() != player) tableView()->setTableHeaderView(player);
}

QImage QVSongVC::shownCover() const {
  // The picture the cover shows now, or an empty image when there is no player yet.
  return songPlayerView_ ? songPlayerView_->coverImageView()->image().toImage() : QImage();
}

// The bar stays on the page's bottom edge as the page changes size.
void QVSongVC::addFooterInputView() {
  footerInputView_ = new QVFooterInputView;
  pinToBottom(footerInputView_, QVFooterInputView::kHeight);
}

void QVSongVC::viewWillAppear(bool animated) {
  QVBaseTableVC::viewWillAppear(animated);
  setUpNavigationBar();
}

void QVSongVC::viewDidAppear(bool /*animated*/) {
  QVTracker::trackBeginPageView(pageView());
  // isPreviousPlaying_ was recorded when the page last disappeared while holding its song.
  if (isPreviousPlaying_ && song_) {
    QVAudioPlayer* player = QVAudioPlayer::sharedPlayer();
    // If the player still holds this song it resumes; otherwise the song is loaded and started
    // again.
    if (player->isCurrentPlaying(song_->audio)) {
      player->play();
    } else {
      setUpPlayerWithSong();
    }
  }
  // The app-wide play count goes up once per page, however often the page reappears.
  if (!playCountAdded_) {
    playCountAdded_ = true;
    QVRateHelper& rate = QVRateHelper::shared();
    rate.addPlayCount();
    if (rate.shouldShowRateAlert()) rate.showRateAlertFromVC(this);
  }
}

void QVSongVC::viewDidDisappear(bool /*animated*/) {
  QVTracker::trackEndPageView(pageView());
  QVAudioPlayer* player = QVAudioPlayer::sharedPlayer();
  // Only a player that holds this page's song is touched.
  if (!song_ || !player->isCurrentPlaying(song_->audio)) return;
  isPreviousPlaying_ = player->isPlaying();
  const platform::ui::NavigationController* stack = navigationController();
  // A page still in the stack has been covered, so the song pauses. A page no longer in it has
  // been left, so the song stops.
  if (stack != nullptr && stack->screens().contains(this)) {
    player->pause();
  } else {
    player->stop();
  }
}

// The title fades in with the bar.
void QVSongVC::setUpNavigationBar() {
  if (!isViewLoaded()) return;
  // The bar's alpha follows how far the table has scrolled toward the threshold.
  const double alpha = QVNavigationBarFade::pageAlpha(tableView()->contentOffset().y(), offsetYThresHold_);
  QVNavigationBarFade::apply(*this, alpha);
  platform::ui::setViewAlpha(navigationItem().titleView(), alpha);
}

void QVSongVC::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
  QVBaseTableVC::scrollViewDidScroll(scrollView);
  QVNavigationBarFade::stopAtTop(scrollView);
  setUpNavigationBar();
}

void QVSongVC::scrollViewWillBeginDragging(platform::ui::ScrollView& /*scrollView*/) {
  // A drag ends typing in the input bar.
  if (QWidget* focused = view()->focusWidget()) focused->clearFocus();
}

void QVSongVC::setUpNavigationBarRightBtn() {
  // The button offers the opposite of the current state: "关闭" with the close icon while bullets
  // are open.
  const bool open = bulletController_->isBulletOpen();
  const QPixmap image = listeningImage(open ? QStringLiteral("song_icon_bullet_close")
                                            : QStringLiteral("song_icon_bullet_open"));
  setUpRightBtnWithText(*this, open ? QStringLiteral("关闭") : QStringLiteral("打开"), Qt::white, image,
                        image, [page = QPointer<QVSongVC>(this)] {
                          if (page) page->bulletBtnPressed();
                        });
}

void QVSongVC::bulletBtnPressed() {
  bulletController_->bulletBtnPressed();
  // The button is rebuilt so its text and icon match the toggled state.
  setUpNavigationBarRightBtn();
}

void QVSongVC::songPlayerViewProgressSliderDragEnded(QVSongPlayerView* /*view*/,
                                                     QVProgressSlider* /*slider*/) {
  // After a seek, the bullets are loaded again for the new position.
  bulletController_->loadBullets();
}

void QVSongVC::registerCell() { tableView()->registerCellClass<QVSongInfoCell>(kInfoCellIdentifier); }

// One info row, and only once a song is known.
int QVSongVC::numberOfRowsInSection(TableView& /*tableView*/, int /*section*/) { return song_ ? 1 : 0; }

platform::ui::ListCell* QVSongVC::cellForRowAtIndexPath(TableView& tableView,
                                                        const platform::ui::IndexPath& /*indexPath*/) {
  // The static cast relies on registerCell having registered this identifier to QVSongInfoCell.
  auto* cell = static_cast<QVSongInfoCell*>(tableView.dequeueReusableCell(kInfoCellIdentifier));
  cell->setUpWithSong(song_);
  cell->setDelegate(this);
  return cell;
}

double QVSongVC::heightForRowAtIndexPath(TableView& /*tableView*/,
                                         const platform::ui::IndexPath& /*indexPath*/) {
  return QVSongInfoCell::heightForSong(song_);
}

// Answered by the sign-in gate; the bullet controller calls it before acting.
bool QVSongVC::isLogin() { return passSignInGate(*this); }

void QVSongVC::showVCWithRoute(const QString& route) {
  if (platform::ui::NavigationController* stack = navigationController()) {
    pushViewControllerWithRoute(*stack, route);
  }
}

// The tag goes into the route escaped, so that "&", "?", "#" or "/" in it
// stay part of the name.
void QVSongVC::tagPressWithName(const QString& name) {
  QVTracker::trackEvent(QStringLiteral("song_tag.click"));
  navigationToRoute(*this, Routes::songList(name));
}

void QVSongVC::follow() { sendFollow(true); }

void QVSongVC::unfollow() { sendFollow(false); }

void QVSongVC::sendFollow(bool followed) {
  // With no song, a null owner is passed on.
  QVFollowAction::send(song_ ? song_->owner : nullptr, followed,
                       [page = QPointer<QVSongVC>(this)](QVFollowAction::Outcome) {
                         // The list reloads whatever the outcome, if the page still exists.
                         if (page) page->reloadListView();
                       });
}

// vote and unvote send the same change; only the tracked event differs.
void QVSongVC::vote(const QVVoteChange& change) {
  QVTracker::trackEvent(QStringLiteral("song_like"));
  sendVote(change);
}

void QVSongVC::unvote(const QVVoteChange& change) {
  QVTracker::trackEvent(QStringLiteral("song_unlike"));
  sendVote(change);
}

void QVSongVC::sendVote(const QVVoteChange& change) {
  QVVoteAction::send(change, [page = QPointer<QVSongVC>(this)](QVVoteAction::Outcome) {
    if (page) page->reloadListView();
  });
}

void QVSongVC::share() {
  QVTracker::trackEvent(QStringLiteral("song_share.click"));
  if (!song_) return;
  AlertController* sheet = QVSongSharing::makeShareSheet(song_, shownCover());
  // If the sheet cannot be presented, the page deletes it.
  if (!presentScreen(sheet, true)) delete sheet;
}

void QVSongVC::more() {
  QVTracker::trackEvent(QStringLiteral("song_more.click"));
  auto* sheet = new AlertController(QString(), QString(), AlertController::Style::ActionSheet);
  sheet->addAction(
      {QStringLiteral("举报"), AlertAction::Style::Destructive, [page = QPointer<QVSongVC>(this)] {
         if (page) page->report();
       }});
  sheet->addAction({QStringLiteral("取消"), AlertAction::Style::Cancel, {}});
  if (!presentScreen(sheet, true)) delete sheet;
}

// "举报成功" only once the server has taken the report; it is said even when
// the page has closed by then.
void QVSongVC::report() {
  QVTracker::trackEvent(QStringLiteral("song_report.click"));
  // The id comes from the route, so reporting works before the song has loaded.
  QVSongReport::send(songId(), [](const QVChangeAnswer& answer) {
    if (answer.taken()) {
      ProgressOverlay::showSuccess(QStringLiteral("举报成功"));
    } else {
      // The service's reason is shown when it gives one; otherwise the default failure text is.
      ProgressOverlay::showError(answer.reason.isEmpty() ? kReportFailedText : answer.reason);
    }
  });
}

void QVSongVC::notificationUserChange(const platform::Notification& notification) {
  // The pointer form of any_cast gives null when the object is not a user model.
  const auto* user = std::any_cast<std::shared_ptr<QVUserModel>>(&notification.object);
  if (user == nullptr || !*user || !song_ || !song_->owner) return;
  // The owner is replaced only by a user equal to it, then the row is reloaded to show the change.
  if (!(**user == *song_->owner)) return;
  song_->owner = *user;
  reloadListView();
}
