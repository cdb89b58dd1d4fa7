/*
 * Runs one user's profile page: the base grid shows that user's songs, and a separate view model
 * loads the user for the header and the follow button. Both view models read their id from the
 * route's "userId" parameter each time they are fetched. Once the user view model reports a server
 * answer, each reload or finished load redraws the bar button from the user's followed flag.
 * Follow and unfollow redraw the button and post the user at once, then post again if the server
 * refuses.
 */
#include "social/QVUserVC.h"

#include "model/QVSongModel.h"
#include "model/QVUserModel.h"
#include "network/QVFollowAction.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "screens/QVBarButtons.h"
#include "screens/QVRouting.h"
#include "screens/Routes.h"
#include "services/QVTracker.h"
#include "social/QVSocialResources.h"

#include <QPointer>

using platform::ui::CollectionView;
using platform::ui::IndexPath;

namespace {

// Every follow change goes out through the default centre, with the user model itself as the
// object.
void postUserChange(const std::shared_ptr<QVUserModel>& user) {
  platform::NotificationCenter::defaultCenter().post(QVUserVC::kUserNotification, user);
}

}  // namespace

QVUserVC::QVUserVC(QObject* parent) : QVHeaderGridVC(parent) { QVSocialResources::load(); }

QVUserVC::~QVUserVC() { detachFromViewModels(); }

// The id and the page binding are set again on every call, so a changed route parameter reaches
// the view model the next time it is used.
std::shared_ptr<QVUserViewModel> QVUserVC::userViewModel() {
  if (!userViewModel_) userViewModel_ = std::make_shared<QVUserViewModel>();
  userViewModel_->_id = routeParameters().value(QStringLiteral("userId"));
  userViewModel_->setBaseListVC(this);
  return userViewModel_;
}

std::shared_ptr<QVSongListViewModel> QVUserVC::songListViewModel() {
  if (!songListViewModel_) songListViewModel_ = std::make_shared<QVSongListViewModel>();
  songListViewModel_->ownerId = routeParameters().value(QStringLiteral("userId"));
  songListViewModel_->setBaseListVC(this);
  return songListViewModel_;
}

// Null until the user view model holds an object of this type, so every caller checks it.
std::shared_ptr<QVUserModel> QVUserVC::user() { return userViewModel()->objectAs<QVUserModel>(); }

// The song list must be set here, before the base loads the grid, so the grid's first data comes
// from this user's songs.
void QVUserVC::willLoadGrid() {
  setListViewModel(songListViewModel());
  setTitle(QStringLiteral("个人中心"));
}

// Runs once the grid stands; the header and button fill in when the answer arrives through
// finishLoadingData.
void QVUserVC::didLoadGrid() { userViewModel()->loadData(); }

void QVUserVC::viewDidAppear(bool /*animated*/) { QVTracker::trackBeginPageView(pageView()); }

void QVUserVC::viewDidDisappear(bool /*animated*/) { QVTracker::trackEndPageView(pageView()); }

void QVUserVC::reloadListView() {
  QVHeaderGridVC::reloadListView();
  // A cached user alone does not put the button up; only a server answer does.
  if (userViewModel()->hasAnswer()) updateFollowBtn();
}

void QVUserVC::finishLoadingData() {
  QVHeaderGridVC::finishLoadingData();
  if (userViewModel()->hasAnswer()) updateFollowBtn();
}

void QVUserVC::updateFollowBtn() {
  const auto shown = user();
  setUpRightBtnWithText(*this,
                        shown && shown->hasFollowed ? QStringLiteral("已关注") : QStringLiteral("关注"),
                        [this] { follow(); });
}

void QVUserVC::follow() {
  const auto shown = user();
  // Does nothing for a user not yet loaded or a viewer who is not signed in.
  if (!shown || QVUserModel::loginState() != QVUserModel::LoginStateSignedIn) return;
  // Following goes straight through; unfollowing asks for confirmation first.
  if (!shown->hasFollowed) {
    QVTracker::trackEvent(QStringLiteral("user_follow"));
    setFollowed(shown, true);
    return;
  }
  using platform::ui::AlertAction;
  auto* alert = new platform::ui::AlertController(QStringLiteral("取消关注"), QString(),
                                                  platform::ui::AlertController::Style::Alert);
  alert->addAction({QStringLiteral("取消"), AlertAction::Style::Cancel, {}});
  alert->addAction(
      {QStringLiteral("确定"), AlertAction::Style::Default, [screen = QPointer<QVUserVC>(this), shown] {
         if (!screen) return;
         QVTracker::trackEvent(QStringLiteral("user_unfollow"));
         screen->setFollowed(shown, false);
       }});
  // If the alert cannot be presented, it is deleted here rather than left behind.
  if (!presentScreen(alert, true)) delete alert;
}

// The song page learns of the change, and of its undoing, from the post.
void QVUserVC::setFollowed(const std::shared_ptr<QVUserModel>& shown, bool followed) {
  QVFollowAction::send(shown, followed,
                       [screen = QPointer<QVUserVC>(this), shown](QVFollowAction::Outcome outcome) {
                         if (outcome == QVFollowAction::Outcome::Refused) postUserChange(shown);
                         if (screen) screen->updateFollowBtn();
                       });
  // Posting and redrawing before the reply makes the change show at once; the reply redraws again
  // and, on refusal, posts the user again.
  postUserChange(shown);
  updateFollowBtn();
}

void QVUserVC::followingButtonClick() { openRelationList(Routes::userFollowing); }

void QVUserVC::followerButtonClick() { openRelationList(Routes::userFollower); }

// Before the user has loaded there is no id to open a list for.
void QVUserVC::openRelationList(QString (*relationList)(const QString& userId)) {
  const auto shown = user();
  if (!shown || !shown->_id) return;
  // relationList builds the route from the user id, for example Routes::userFollowing for the
  // following list.
  navigationToRoute(*this, relationList(*shown->_id));
}

void QVUserVC::registerHeaderClass(CollectionView& collectionView) {
  registerHeader<QVUserHeaderView>(collectionView);
}

platform::ui::ReusableView* QVUserVC::headerView(CollectionView& collectionView, const IndexPath& indexPath) {
  // The header is dequeued and given this page as delegate only once; later calls reuse the kept
  // view.
  if (!userHeaderView_ && dequeueHeaderOnce(collectionView, indexPath, userHeaderView_))
    userHeaderView_->setDelegate(this);
  // Refilled on every call, so a reload shows the latest user, or null before one has loaded.
  if (userHeaderView_) userHeaderView_->setUpWithUser(user());
  return userHeaderView_;
}

void QVUserVC::didSelectItem(const std::shared_ptr<QVBaseModel>& item, int /*row*/) {
  const auto song = std::dynamic_pointer_cast<QVSongModel>(item);
  platform::ui::NavigationController* stack = navigationController();
  // A tap on a non-song item, or on a page outside a navigation stack, is ignored.
  if (!song || stack == nullptr) return;
  QVTracker::trackEvent(QStringLiteral("user_song.click"));
  // A song without an id opens the route built from an empty string; the song model is handed to
  // the pushed page.
  pushViewControllerWithRoute(*stack, Routes::song(song->_id.value_or(QString())), song);
}
