/*
 * Fills in the home screen on top of the shared browse page: the two tab titles and their sort
 * orders, the banner header, the bar buttons, the bottom creation bar, and tracking of clicks and
 * page views. The banner list lives in a config view model that is made lazily and dropped again
 * in releaseBrowseParts, so code should go through configViewModel() rather than the field. The
 * notice badge follows the current user's unread count and is redrawn on load and whenever the
 * current user is saved.
 */
#include "listening/QVHomeVC.h"

#include "listening/QVListeningImages.h"
#include "making/QVCreationStart.h"
#include "model/QVBannerModel.h"
#include "model/QVSongModel.h"
#include "model/QVUserModel.h"
#include "network/QVCurrentUserRefresh.h"
#include "platform/ui/NavigationController.h"
#include "screens/QVBarButtons.h"
#include "screens/QVNavigationBarFade.h"
#include "screens/QVRouting.h"
#include "screens/QVSignInGate.h"
#include "screens/QVStyle.h"
#include "screens/Routes.h"
#include "services/QVTracker.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>

using platform::ui::CollectionView;
using platform::ui::ElementKind;
using platform::ui::IndexPath;

namespace {

const QString kBannerIdentifier = QStringLiteral("QVBannerScrollView");
constexpr int kBadgeTag = 1;
constexpr int kBadgeTop = 6;
constexpr int kBadgeLeftOfCentre = 4;
constexpr int kBadgePadding = 4;

// White text on a red disc or pill: the corners are rounded by painting, so
// they show what lies behind the badge.
class QVBadgeLabel final : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 0, 0));
    // The radius is half the shorter side, so a square badge becomes a disc and a wider one a pill
    // with round ends.
    const double radius = std::min(width(), height()) / 2.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
  }
};

}  // namespace

QVHomeVC::QVHomeVC(QObject* parent) : QVBrowseCollectionVC(parent) {}

QVHomeVC::~QVHomeVC() { detachFromViewModels(); }

std::shared_ptr<QVCommonConfigViewModel> QVHomeVC::configViewModel() {
  if (!configViewModel_) {
    configViewModel_ = std::make_shared<QVCommonConfigViewModel>();
    configViewModel_->key = QStringLiteral("index_banner");
    configViewModel_->setBaseListVC(this);
  }
  return configViewModel_;
}

QStringList QVHomeVC::tabTitles() const { return {QStringLiteral("推荐"), QStringLiteral("最新")}; }

void QVHomeVC::configureSongList(QVSongListViewModel& list, int tab) {
  // Tab 0 ("推荐") sorts by recommendValue; any other tab ("最新") sorts by creation time.
  list.orderBy = tab == 0 ? QStringLiteral("recommendValue DESC") : QStringLiteral("createTime DESC");
}

double QVHomeVC::headerHeight() const { return QVBannerScrollView::heightForView(); }

void QVHomeVC::registerHeaderClass(CollectionView& collectionView) {
  collectionView.registerSupplementaryViewClass<QVBannerScrollView>(ElementKind::SectionHeader,
                                                                    kBannerIdentifier);
}

platform::ui::ReusableView* QVHomeVC::headerView(CollectionView& collectionView, const IndexPath& indexPath) {
  // This is read before dequeueHeaderOnce, which is handed bannerScrollView_. The delegate is set
  // only when that pointer was still empty, while the banners are refreshed on every call.
  const bool first = !bannerScrollView_;
  QVBannerScrollView* banners = dequeueHeaderOnce(collectionView, indexPath, bannerScrollView_);
  if (banners == nullptr) return nullptr;
  if (first) banners->setDelegate(this);
  banners->setUpWithBanners(configViewModel()->objectsAs<QVBannerModel>());
  return banners;
}

double QVHomeVC::navigationBarAlpha(double offsetY) const {
  return QVNavigationBarFade::homeAlpha(offsetY, offsetYThresHold(), barHeight());
}

void QVHomeVC::willLoadBrowseView() {
  setTitleImage(listeningImage(QStringLiteral("global_icon_title")));
  // The block holds a QPointer, so a pull that fires after the page is gone does nothing.
  refreshBlock = [page = QPointer<QVHomeVC>(this)] {
    if (page) page->refresh();
  };
}

void QVHomeVC::refresh() {
  // Only the tab currently shown is reloaded, while the banners always are. The current user is
  // refreshed only when signed in, and that request is tied to requests_.
  if (const auto shown = shownSongList()) shown->loadData();
  configViewModel()->loadData();
  if (QVUserModel::loginState() == QVUserModel::LoginStateSignedIn) QVCurrentUserRefresh::send(requests_);
}

void QVHomeVC::didLoadBrowseView() {
  const QPixmap user = listeningImage(QStringLiteral("home_navi_icon_user"));
  setUpLeftBtnWithImage(*this, user, user, [page = QPointer<QVHomeVC>(this)] {
    if (page) page->userBtnClick();
  })->setAccessibleName(QStringLiteral("我的"));
  const QPixmap notice = listeningImage(QStringLiteral("home_navi_icon_notice"));
  noticeButton_ = setUpRightBtnWithImage(*this, notice, notice, [page = QPointer<QVHomeVC>(this)] {
    if (page) page->noticeBtnClick();
  });
  noticeButton_->setAccessibleName(QStringLiteral("通知"));
  // Draws the badge for the user as already known; the observer below redraws it each time the
  // current user is saved.
  updateNotificationNumber();
  userObservation_ = platform::NotificationCenter::defaultCenter().addObserver(
      QVNotificationsSaveCurrentUser, [page = QPointer<QVHomeVC>(this)](const platform::Notification&) {
        if (page) page->updateNotificationNumber();
      });
}

void QVHomeVC::updateNotificationNumber() {
  // There is nothing to place the badge on before didLoadBrowseView has made the button.
  if (!noticeButton_) return;
  if (!badge_) {
    badge_ = new QVBadgeLabel(noticeButton_);
    badge_->setObjectName(QStringLiteral("badge"));
    badge_->setProperty("tag", kBadgeTag);
    badge_->setAlignment(Qt::AlignCenter);
    badge_->setFont(QVStyle::font(10));
  }
  const auto user = QVUserModel::currentUser();
  // No current user counts as zero, and zero hides the badge rather than showing "0".
  const quint64 count = user ? user->noticeCount : 0;
  badge_->setVisible(count != 0);
  const QString text = QString::number(count);
  badge_->setText(text);
  const QFontMetricsF metrics(badge_->font());
  const double textWidth = std::ceil(metrics.horizontalAdvance(text));
  const double textHeight = std::ceil(metrics.height());
  const int height = static_cast<int>(textHeight + kBadgePadding);
  // The badge is never narrower than it is tall. If one digit measures 6 wide and 13 high, the
  // badge is 17 by 17, a disc; a count measuring 19 wide gives 23 by 17, a pill.
  const int width = static_cast<int>(std::max(textWidth, textHeight) + kBadgePadding);
  // The badge's left edge sits 4 to the right of the button's centre and 6 below its top.
  badge_->setGeometry(noticeButton_->width() / 2 + kBadgeLeftOfCentre, kBadgeTop, width, height);
}

void QVHomeVC::userBtnClick() {
  QVTracker::trackEvent(QStringLiteral("home_user.center.click"));
  presentThroughSignInGate(Routes::kMine);
}

void QVHomeVC::noticeBtnClick() {
  const auto user = QVUserModel::currentUser();
  QVTracker::trackEventWithValues(
      QStringLiteral("home_notification.click"),
      QJsonObject{{QStringLiteral("unread"), static_cast<qint64>(user ? user->noticeCount : 0)}});
  presentThroughSignInGate(Routes::kNotification);
}

void QVHomeVC::presentThroughSignInGate(const QString& signedInRoute) {
  if (passSignInGate(*this)) presentViewControllerWithRoute(*this, signedInRoute);
}

void QVHomeVC::showCreateSong() {
  QVTracker::trackEvent(QStringLiteral("home_create"));
  startSongCreation(*this, {});
}

void QVHomeVC::bannerScrollViewDidSelectItemAtIndex(QVBannerScrollView* view, qint64 index) {
  // Positions are reported from 1, so the first banner is "1".
  QVTracker::trackEvent(QStringLiteral("home_banner.click"),
                        {{QStringLiteral("position"), QString::number(index + 1)}});
  const auto banner = view ? view->bannerAtPictureIndex(index) : nullptr;
  platform::ui::NavigationController* stack = navigationController();
  // Nothing opens when the banner is missing or has no link, or when the page is not in a
  // navigation stack.
  if (banner && banner->link && stack != nullptr) pushViewControllerWithRoute(*stack, *banner->link);
}

void QVHomeVC::didSelectSong(const std::shared_ptr<QVSongModel>& song, int row) {
  QVTracker::trackEvent(QStringLiteral("home_song.click"),
                        {{QStringLiteral("type"),
                          selectedTabIndex() == 0 ? QStringLiteral("recommend") : QStringLiteral("latest")},
                         {QStringLiteral("position"), QString::number(row + 1)}});
  if (platform::ui::NavigationController* stack = navigationController()) {
    // A song without an id still pushes, with an empty id in the route, and the song model is
    // passed along with it.
    pushViewControllerWithRoute(*stack, Routes::song(song->_id.value_or(QString())), song);
  }
}

QVBrowseCollectionVC::BottomBar QVHomeVC::bottomBar() const {
  return {QStringLiteral("创作歌曲"), QColor(0, 0, 0, 128)};
}

void QVHomeVC::viewDidAppear(bool animated) {
  QVBrowseCollectionVC::viewDidAppear(animated);
  // Page views begin on appearing and end on disappearing, both under the same pageView() name.
  QVTracker::trackBeginPageView(pageView());
}

void QVHomeVC::viewDidDisappear(bool animated) {
  QVBrowseCollectionVC::viewDidDisappear(animated);
  QVTracker::trackEndPageView(pageView());
}

void QVHomeVC::releaseBrowseParts() {
  // The config view model is made again by configViewModel() on its next use. Deleting the badge
  // clears its QPointer, so updateNotificationNumber builds a new one.
  configViewModel_.reset();
  userObservation_ = {};
  delete badge_.data();
}
