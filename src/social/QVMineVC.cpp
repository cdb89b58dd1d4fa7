/*
 * Drives the signed-in user's own page: it picks which list view model feeds the inherited header
 * grid, answers the header's tab and relation taps, and opens songs, drafts and the sign-out
 * prompt. The song and draft view models are made on demand and kept, so switching tabs reuses
 * them along with their saved scroll offsets. Without a user the grid gets no list, and once the
 * page has appeared it is replaced by the sign-in gate. A notification about the stored user
 * reloads the grid, and the draft store's needReload flag reloads both lists before the page
 * shows.
 */
#include "social/QVMineVC.h"

#include "making/QVCreationStart.h"
#include "making/QVDraftHelper.h"
#include "model/QVSongModel.h"
#include "model/QVUserModel.h"
#include "platform/Dispatch.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "screens/QVBarButtons.h"
#include "screens/QVRouting.h"
#include "screens/QVSignInGate.h"
#include "screens/Routes.h"
#include "services/QVTracker.h"
#include "social/QVScreenSupport.h"
#include "social/QVSocialResources.h"

using platform::ui::CollectionView;
using platform::ui::IndexPath;

namespace {

bool isSignedIn() { return QVUserModel::loginState() == QVUserModel::LoginStateSignedIn; }

std::optional<QString> signedInUserId() {
  const auto user = QVUserModel::currentUser();
  // A missing user and a user without an id both give nullopt, so callers treat them alike.
  return user ? user->_id : std::nullopt;
}

}  // namespace

QVMineVC::QVMineVC(QObject* parent) : QVHeaderGridVC(parent) { QVSocialResources::load(); }

QVMineVC::~QVMineVC() { detachFromViewModels(); }

std::shared_ptr<QVSongListViewModel> QVMineVC::songListViewModel() {
  if (!songListViewModel_) songListViewModel_ = std::make_shared<QVSongListViewModel>();
  // Set on every call, not only at creation, so a model made before a sign-in still filters by
  // whoever is signed in now.
  songListViewModel_->ownerId = signedInUserId();
  songListViewModel_->setBaseListVC(this);
  return songListViewModel_;
}

std::shared_ptr<QVDraftListViewModel> QVMineVC::draftListViewModel() {
  if (!draftListViewModel_) {
    draftListViewModel_ = std::make_shared<QVDraftListViewModel>();
    draftListViewModel_->setBaseListVC(this);
  }
  return draftListViewModel_;
}

void QVMineVC::willLoadGrid() {
  // Without a signed-in user there is no owner to filter by: the page lists
  // nothing and makes way for the sign-in screen once it is shown.
  if (isSignedIn()) setListViewModel(songListViewModel());
  // The tab goes back to songs even when no list was set.
  selectedTabIndex_ = SongTab;
  setTitle(QStringLiteral("个人中心"));
}

void QVMineVC::didLoadGrid() {
  // The QPointer makes a tap that arrives after the page is gone do nothing.
  setUpRightBtnWithText(*this, QStringLiteral("退出"), [page = QPointer<QVMineVC>(this)] {
    if (page) page->logout();
  });
  userObservation_ = platform::NotificationCenter::defaultCenter().addObserver(
      QVNotificationsSaveCurrentUser, [page = QPointer<QVMineVC>(this)](const platform::Notification&) {
        if (page) page->updateUser();
      });
}

void QVMineVC::viewWillAppear(bool animated) {
  QVHeaderGridVC::viewWillAppear(animated);
  QVDraftHelper& drafts = QVDraftHelper::shared();
  // The flag is cleared only when both reloads were issued, so a signed-out visit leaves it set
  // for a later signed-in one.
  if (!drafts.needReload || !isSignedIn()) return;
  songListViewModel()->loadData();
  draftListViewModel()->loadData();
  drafts.needReload = false;
}

void QVMineVC::viewDidAppear(bool /*animated*/) {
  if (!isSignedIn()) {
    // Once the transition that showed the page has ended.
    platform::onMainThreadWhileAlive(QPointer<QVMineVC>(this), [](QVMineVC& self) { self.leaveForSignIn(); });
    return;
  }
  QVTracker::trackBeginPageView(pageView());
}

void QVMineVC::viewDidDisappear(bool /*animated*/) { QVTracker::trackEndPageView(pageView()); }

void QVMineVC::leaveForSignIn() {
  platform::ui::NavigationController* stack = navigationController();
  if (stack == nullptr) return;
  // The page was pushed: once popped, the gate goes onto the same stack.
  if (stack->popScreen(true)) {
    passSignInGate(*stack);
    return;
  }
  const QPointer<platform::ui::ScreenController> presenter = stack->presentingScreen();
  if (!presenter) {
    // The app's first screen: there is nothing to go back to.
    passSignInGate(*this);
    return;
  }
  // The stack was presented: it is dismissed first, then the gate is shown from its presenter if
  // that still exists.
  stack->dismissScreen(true, [presenter] {
    if (presenter) passSignInGate(*presenter);
  });
}

void QVMineVC::didReceiveMemoryWarning() {
  QVHeaderGridVC::didReceiveMemoryWarning();
  // Only a loaded view that is off screen is dropped; a visible page keeps everything.
  if (!isViewLoaded() || isViewInWindow()) return;
  // The drafts stay; the page comes back on the songs tab with a new list.
  songListViewModel_.reset();
  selectedTabIndex_ = SongTab;
  unloadView();
}

void QVMineVC::registerHeaderClass(CollectionView& collectionView) {
  registerHeader<QVMineHeaderView>(collectionView);
}

platform::ui::ReusableView* QVMineVC::headerView(CollectionView& collectionView, const IndexPath& indexPath) {
  // The header is dequeued once and reused on every later call; the delegate is set only on that
  // first successful dequeue.
  if (!mineHeaderView_ && dequeueHeaderOnce(collectionView, indexPath, mineHeaderView_))
    mineHeaderView_->setMineDelegate(this);
  // Refilled each time the grid asks, so the reload in updateUser shows a changed stored user.
  if (mineHeaderView_) mineHeaderView_->setUpWithUser(QVUserModel::currentUser());
  return mineHeaderView_;
}

void QVMineVC::updateUser() { reloadListView(); }

void QVMineVC::songButtonClickWithView(QVMineHeaderView* /*view*/) { selectTab(SongTab); }

void QVMineVC::draftButtonClickWithView(QVMineHeaderView* /*view*/) { selectTab(DraftTab); }

// The leaving list keeps its scroll offset and the arriving one gets its own back, so each tab
// resumes where it was left.
void QVMineVC::selectTab(int index) {
  selectedTabIndex_ = index;
  CollectionView* grid = collectionView();
  if (const auto shown = listViewModel()) {
    // Read before the swap, while the grid's offset still belongs to the old list.
    shown->setPreviousOffset({grid->contentOffset().x(), grid->contentOffset().y()});
  }
  std::shared_ptr<QVBaseListViewModel> next;
  if (index == DraftTab) {
    next = draftListViewModel();
  } else {
    next = songListViewModel();
  }
  setListViewModel(next);
  reloadListView();
  const auto offset = next->previousOffset();
  // Set after the reload, when the grid already holds the new list's items.
  grid->setContentOffset({offset.x, offset.y});
  // An empty list loads only after it is shown, for example on the first switch to drafts.
  if (next->objects()->empty()) next->loadData();
}

void QVMineVC::didSelectItem(const std::shared_ptr<QVBaseModel>& item, int /*row*/) {
  platform::ui::NavigationController* stack = navigationController();
  if (stack == nullptr) return;
  // Drafts are checked first; an item of neither type is ignored.
  if (const auto draft = std::dynamic_pointer_cast<QVDraftModel>(item)) {
    QVTracker::trackEvent(QStringLiteral("mine_song.draft.click"));
    openDraft(*draft);
    return;
  }
  if (const auto song = std::dynamic_pointer_cast<QVSongModel>(item)) {
    QVTracker::trackEvent(QStringLiteral("mine_song.click"));
    // A song without an id routes with an empty id.
    pushViewControllerWithRoute(*stack, Routes::song(song->_id.value_or(QString())), song);
  }
}

// Tune, singer, cover and lines begin the new song; nothing else of the
// draft does.
void QVMineVC::openDraft(const QVDraftModel& draft) {
  startSongCreation(*this, {.tune = draft.tune,
                            .singer = draft.singer,
                            .editLyrics = draft.editLyrics,
                            .coverImage = QVDraftHelper::shared().imageForDraft(draft)});
}

void QVMineVC::followingButtonClickWithView(QVMineHeaderView* /*view*/) {
  openRelationList(Routes::userFollowing);
}

void QVMineVC::followerButtonClickWithView(QVMineHeaderView* /*view*/) {
  openRelationList(Routes::userFollower);
}

void QVMineVC::openRelationList(QString (*relationList)(const QString& userId)) {
  // Nothing opens when no user id is stored.
  if (const auto id = signedInUserId()) navigationToRoute(*this, relationList(*id));
}

void QVMineVC::logout() {
  using platform::ui::AlertAction;
  auto* alert = new platform::ui::AlertController(QString(), QStringLiteral("是否确认退出"),
                                                  platform::ui::AlertController::Style::Alert);
  alert->addAction({QStringLiteral("取消"), AlertAction::Style::Cancel, {}});
  alert->addAction({QStringLiteral("退出"), AlertAction::Style::Default, [page = QPointer<QVMineVC>(this)] {
                      // The stored user is removed even if the page is already gone; only closing
                      // the stack needs the page.
                      QVUserModel::removeCurrentUser();
                      if (page) dismissOwnStack(*page);
                    }});
  // A failed present leaves the alert to this code, which deletes it.
  if (!presentScreen(alert, true)) delete alert;
}
