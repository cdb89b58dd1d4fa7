/*
 * The event page. It binds an event view model to the route's id, fills the single reusable header
 * from that event, and sets the title once the event loads. The create bar slides in only after
 * the header scrolls far enough; this is rechecked after loading, on each scroll and before
 * appearing. The header's button starts song creation carrying the route's id as the event id.
 */
#include "listening/QVEventVC.h"

#include "making/QVCreationStart.h"
#include "model/QVEventModel.h"
#include "model/QVSongModel.h"
#include "platform/ui/Pace.h"
#include "screens/QVNavigationBarFade.h"
#include "screens/QVStyle.h"
#include "screens/Routes.h"
#include "services/QVTracker.h"
#include "songgrid/QVBrowseStyle.h"

#include <QPropertyAnimation>

std::shared_ptr<QVBaseViewModel> QVEventVC::makeObjectViewModel() const {
  return std::make_shared<QVEventViewModel>();
}

void QVEventVC::setObjectId(QVBaseViewModel& viewModel, const QString& id) const {
  // The cast relies on the model coming from makeObjectViewModel, which makes a QVEventViewModel.
  static_cast<QVEventViewModel&>(viewModel)._id = id;
}

void QVEventVC::registerHeaderClass(platform::ui::CollectionView& collectionView) {
  collectionView.registerSupplementaryViewClass<QVEventHeaderView>(platform::ui::ElementKind::SectionHeader,
                                                                   QStringLiteral("QVEventHeaderView"));
}

platform::ui::ReusableView* QVEventVC::headerView(platform::ui::CollectionView& collectionView,
                                                  const platform::ui::IndexPath& indexPath) {
  const bool first = !eventHeaderView_;
  QVEventHeaderView* header = dequeueHeaderOnce(collectionView, indexPath, eventHeaderView_);
  if (header == nullptr) return nullptr;
  // The delegate is set only the first time the header is dequeued; later calls just refill it.
  if (first) header->setDelegate(this);
  header->setUpWithEvent(eventViewModel()->objectAs<QVEventModel>());
  return header;
}

void QVEventVC::didLoadBrowseView() {
  QVEntityPageVC::didLoadBrowseView();
  eventViewModel()->loadData();
  setUpCreatSongBtn();
}

void QVEventVC::didLoadObject() {
  if (const auto event = eventViewModel()->objectAs<QVEventModel>())
    setTitle(event->name.value_or(QString()));
}

void QVEventVC::adjustScrollOffset(platform::ui::ScrollView& scrollView) {
  // No pull past the top: there is nothing to refresh.
  QVNavigationBarFade::stopAtTop(scrollView);
}

void QVEventVC::didScrollBrowseView(platform::ui::ScrollView& /*scrollView*/) { setUpCreatSongBtn(); }

void QVEventVC::viewWillAppear(bool animated) {
  QVEntityPageVC::viewWillAppear(animated);
  setUpCreatSongBtn();
}

void QVEventVC::setUpCreatSongBtn() {
  if (!createSongBtn() || !isViewLoaded()) return;
  // Without a header yet, the bar is placed below the view's bottom edge with no animation.
  if (!eventHeaderView_) {
    createBarIn_ = false;
    placeBottomBar();
    return;
  }
  const double offsetY = collectionView()->contentOffset().y();
  // The bar comes in once the scroll offset passes the header height less kHeaderButtonReach.
  slideCreateBar(offsetY > eventHeaderView_->height() - kHeaderButtonReach);
}

void QVEventVC::slideCreateBar(bool in) {
  platform::ui::Button* bar = createSongBtn();
  // When in, the bar's top sits one bar height above the view's bottom; when out, it sits at the
  // bottom edge, off screen.
  const int top = in ? view()->height() - QVBrowseStyle::kBottomBarHeight : view()->height();
  createBarIn_ = in;
  // A bar already at its target gets no animation.
  if (bar->y() == top) return;
  // The animation is parented to the bar and deleted when stopped, so each slide cleans up after
  // itself.
  auto* animation = new QPropertyAnimation(bar, "pos", bar);
  animation->setDuration(platform::ui::pacedMilliseconds(kSlideMilliseconds));
  animation->setEndValue(QPoint(0, top));
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void QVEventVC::placeBottomBar() {
  platform::ui::Button* bar = createSongBtn();
  if (bar == nullptr) return;
  const int height = QVBrowseStyle::kBottomBarHeight;
  bar->setGeometry(0, createBarIn_ ? view()->height() - height : view()->height(), view()->width(), height);
}

void QVEventVC::creatBtnPress() {
  QVTracker::trackEvent(QStringLiteral("event_create"));
  // The route's id goes in as the event id of the new song.
  startSongCreation(*this, {.eventId = routeId()});
}

void QVEventVC::didSelectSong(const std::shared_ptr<QVSongModel>& song, int /*row*/) {
  QVTracker::trackEvent(QStringLiteral("event_song.click"));
  pushRoute(Routes::song(song->_id.value_or(QString())));
}

QVBrowseCollectionVC::BottomBar QVEventVC::bottomBar() const {
  return {QStringLiteral("立即参与"), QVStyle::kAccentColor};
}
