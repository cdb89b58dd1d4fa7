#include "social/QVUserVC.h"

#include "listening/QVNavigationBarFade.h"
#include "listening/QVSongCollectionViewCell.h"
#include "model/QVSongModel.h"
#include "model/QVUserModel.h"
#include "network/QVBaseAPI.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Metrics.h"
#include "platform/ui/NavigationController.h"
#include "services/QVTracker.h"
#include "social/QVFollowRequest.h"
#include "social/QVSocialResources.h"
#include "ui/QVBarButtons.h"
#include "ui/QVRouting.h"

using platform::ui::CollectionView;
using platform::ui::EdgeInsets;
using platform::ui::ElementKind;
using platform::ui::IndexPath;
using platform::ui::WaterfallLayout;

namespace {

const QString kSongCellIdentifier = QStringLiteral("QVSongCollectionViewCell");
const QString kHeaderIdentifier = QStringLiteral("QVUserHeaderView");
constexpr double kGridSpacing = 12;
enum Section { HeaderSection = 0, SongSection = 1 };

}  // namespace

QVUserVC::QVUserVC(QObject* parent) : QVBaseCollectionVC(parent) { QVSocialResources::load(); }

QVUserVC::~QVUserVC() { detachFromViewModels(); }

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

std::shared_ptr<QVUserModel> QVUserVC::user() { return userViewModel()->objectAs<QVUserModel>(); }

void QVUserVC::viewDidLoad() {
  waterfallLayout_ = std::make_shared<WaterfallLayout>();
  waterfallLayout_->columnCount = 2;
  waterfallLayout_->columnSpacing = kGridSpacing;
  waterfallLayout_->itemSpacing = kGridSpacing;
  waterfallLayout_->setDelegate(this);
  setCollectionViewLayout(waterfallLayout_);
  setListViewModel(songListViewModel());
  setTitle(QStringLiteral("个人中心"));
  QVBaseCollectionVC::viewDidLoad();
  EdgeInsets inset = collectionView()->contentInset();
  inset.top = 0;
  collectionView()->setContentInset(inset);
  barHeight_ = platform::ui::kNavigationBarHeight + platform::ui::kStatusBarHeight;
  offsetYThresHold_ = QVUserHeaderView::heightForView() - barHeight_;
  userViewModel()->loadData();
}

void QVUserVC::viewWillAppear(bool animated) {
  QVBaseCollectionVC::viewWillAppear(animated);
  setUpNavigationBar();
}

void QVUserVC::viewDidAppear(bool /*animated*/) { QVTracker::trackBeginPageView(pageView()); }

void QVUserVC::viewDidDisappear(bool /*animated*/) { QVTracker::trackEndPageView(pageView()); }

void QVUserVC::reloadListView() {
  QVBaseCollectionVC::reloadListView();
  if (userViewModel()->hasAnswer()) updateFollowBtn();
}

void QVUserVC::finishLoadingData() {
  QVBaseCollectionVC::finishLoadingData();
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
  if (!shown || QVUserModel::loginState() != QVUserModel::LoginStateSignedIn) return;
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
  if (!presentScreen(alert, true)) delete alert;
}

void QVUserVC::setFollowed(const std::shared_ptr<QVUserModel>& shown, bool followed) {
  shown->hasFollowed = followed;
  platform::NotificationCenter::defaultCenter().post(kUserNotification, shown);
  const auto api = makeFollowRequest(shown->_id, followed);
  requests_.send(api);
  updateFollowBtn();
}

void QVUserVC::followingButtonClick() { openRelationList(QStringLiteral("following")); }

void QVUserVC::followerButtonClick() { openRelationList(QStringLiteral("follower")); }

// Before the user has loaded there is no id to open a list for.
void QVUserVC::openRelationList(const QString& relation) {
  const auto shown = user();
  if (!shown || !shown->_id) return;
  navigationToRoute(*this, QStringLiteral("/user/%1/%2").arg(*shown->_id, relation));
}

void QVUserVC::setUpNavigationBar() {
  if (!isViewLoaded()) return;
  QVNavigationBarFade::apply(
      *this, QVNavigationBarFade::pageAlpha(collectionView()->contentOffset().y(), offsetYThresHold_));
}

void QVUserVC::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
  QVBaseCollectionVC::scrollViewDidScroll(scrollView);
  if (scrollView.contentOffset().y() < 1 && scrollView.contentOffset() != QPointF(0, 0)) {
    scrollView.setContentOffset(QPointF(0, 0));
  }
  setUpNavigationBar();
}

void QVUserVC::registerCell() {
  CollectionView* grid = collectionView();
  grid->registerSupplementaryViewClass<QVUserHeaderView>(ElementKind::SectionHeader, kHeaderIdentifier);
  grid->registerCellClass<QVSongCollectionViewCell>(kSongCellIdentifier);
}

int QVUserVC::numberOfSectionsInCollectionView(CollectionView& /*collectionView*/) { return 2; }

int QVUserVC::numberOfItemsInSection(CollectionView& /*collectionView*/, int section) {
  return section == SongSection ? static_cast<int>(songListViewModel()->objects()->size()) : 0;
}

platform::ui::ListCell* QVUserVC::cellForItemAtIndexPath(CollectionView& collectionView,
                                                         const IndexPath& indexPath) {
  auto* cell = qobject_cast<QVSongCollectionViewCell*>(
      collectionView.dequeueReusableCell(kSongCellIdentifier, indexPath));
  if (cell != nullptr)
    cell->setUpWithSong(songListViewModel()->songAt(static_cast<std::size_t>(indexPath.item)));
  return cell;
}

platform::ui::ReusableView* QVUserVC::viewForSupplementaryElement(CollectionView& collectionView,
                                                                  ElementKind kind,
                                                                  const IndexPath& indexPath) {
  if (kind != ElementKind::SectionHeader || indexPath.section != HeaderSection) return nullptr;
  if (!userHeaderView_) {
    userHeaderView_ = qobject_cast<QVUserHeaderView*>(
        collectionView.dequeueReusableSupplementaryView(kind, kHeaderIdentifier, indexPath));
    if (userHeaderView_) userHeaderView_->setDelegate(this);
  }
  if (userHeaderView_) userHeaderView_->setUpWithUser(user());
  return userHeaderView_;
}

void QVUserVC::didSelectItemAtIndexPath(CollectionView& /*collectionView*/, const IndexPath& indexPath) {
  if (indexPath.section != SongSection) return;
  const auto song = songListViewModel()->songAt(static_cast<std::size_t>(indexPath.item));
  platform::ui::NavigationController* stack = navigationController();
  if (!song || stack == nullptr) return;
  QVTracker::trackEvent(QStringLiteral("user_song.click"));
  pushViewControllerWithRoute(*stack, QStringLiteral("/song/%1").arg(song->_id.value_or(QString())), song);
}

QSizeF QVUserVC::sizeForItemAtIndexPath(CollectionView& /*view*/, const WaterfallLayout& /*layout*/,
                                        const IndexPath& indexPath) {
  return indexPath.section == SongSection ? QVSongCollectionViewCell::sizeForCell() : QSizeF();
}

double QVUserVC::heightForHeaderInSection(CollectionView& /*view*/, const WaterfallLayout& /*layout*/,
                                          int section) {
  return section == HeaderSection ? QVUserHeaderView::heightForView() : 0;
}

EdgeInsets QVUserVC::insetForSectionAtIndex(CollectionView& /*view*/, const WaterfallLayout& /*layout*/,
                                            int section) {
  return section == SongSection ? EdgeInsets{kGridSpacing, kGridSpacing, kGridSpacing, kGridSpacing}
                                : EdgeInsets{};
}

double QVUserVC::columnSpacingForSectionAtIndex(CollectionView& /*view*/, const WaterfallLayout& /*layout*/,
                                                int section) {
  return section == SongSection ? kGridSpacing : 0;
}

double QVUserVC::itemSpacingForSectionAtIndex(CollectionView& /*view*/, const WaterfallLayout& /*layout*/,
                                              int section) {
  return section == SongSection ? kGridSpacing : 0;
}
