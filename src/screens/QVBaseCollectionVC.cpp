/*
 * Runs a list screen over a lazily built grid and, when refreshBlock is set, a pull-to-refresh
 * driven by scroll callbacks. viewDidLoad builds the grid and either runs refreshBlock under a
 * spinner or asks the view model for its first page. Scroll callbacks track dragging and feed the
 * pull distance to followPull, which fills a circle beside the title and fires refreshBlock once
 * the pull passes kPullDistance and the finger is lifted. A memory warning while off screen
 * deletes the grid, and the next collectionView call rebuilds and reattaches it.
 */
#include "screens/QVBaseCollectionVC.h"

#include "platform/Dispatch.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/CircleChart.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/Pace.h"

#include <chrono>
#include <cmath>
#include <numbers>

using platform::ui::CollectionView;

namespace {

constexpr int kCircleSize = 15;
constexpr int kSpinnerSize = 10;
// The circle's right edge lies this far left of a centred title text.
constexpr double kGapBeforeText = 15;
// ... or at this x when the title is an image.
constexpr double kRightEdgeBesideImage = -5;
constexpr std::chrono::milliseconds kRefreshEndDelay{1000};

// A square of `size` whose right edge is at `right`, centred on `centreY`.
QRect squareLeftOf(double right, double centreY, int size) {
  // Example: right 100, centreY 22 and size 15 give x 85 and y lround(14.5) = 15.
  return QRect(static_cast<int>(std::lround(right - size)),
               static_cast<int>(std::lround(centreY - size / 2.0)), size, size);
}

}  // namespace

QVBaseCollectionVC::QVBaseCollectionVC(QObject* parent) : QVBaseListVC(parent) {}

QVBaseCollectionVC::~QVBaseCollectionVC() {
  if (collectionView_) {
    // Cleared so the grid calls nothing on this screen while the rest of it is torn down.
    collectionView_->setDataSource(nullptr);
    collectionView_->setDelegate(nullptr);
  }
}

std::shared_ptr<platform::ui::CollectionViewLayout> QVBaseCollectionVC::collectionViewLayout() {
  if (!collectionViewLayout_) collectionViewLayout_ = std::make_shared<platform::ui::FlowLayout>();
  return collectionViewLayout_;
}

void QVBaseCollectionVC::setCollectionViewLayout(std::shared_ptr<platform::ui::CollectionViewLayout> layout) {
  collectionViewLayout_ = std::move(layout);
  if (collectionView_) collectionView_->setCollectionViewLayout(collectionViewLayout());
}

CollectionView* QVBaseCollectionVC::collectionView() {
  if (!collectionView_) {
    collectionView_ = new CollectionView(collectionViewLayout());
    collectionView_->setObjectName(QStringLiteral("collectionView"));
    collectionView_->setAttribute(Qt::WA_TranslucentBackground);
    collectionView_->viewport()->setAutoFillBackground(false);
    collectionView_->setAlwaysBounceVertical(true);
    collectionView_->setDataSource(this);
    collectionView_->setDelegate(this);
  }
  // A grid made again after a memory warning goes back into the view it left.
  if (isViewLoaded() && collectionView_->parentWidget() != view()) {
    fillView(collectionView_);
    registerCell();
    collectionView_->reloadData();
  }
  return collectionView_;
}

void QVBaseCollectionVC::viewDidLoad() {
  QVBaseListVC::viewDidLoad();
  collectionView();
  if (refreshBlock) {
    placeRefreshIndicators();
    refreshBlock();
    if (loadingView_) loadingView_->startAnimating();
  } else if (listViewModel()) {
    listViewModel()->loadData();
  }
}

void QVBaseCollectionVC::placeRefreshIndicators() {
  QWidget* title = navigationItem().titleView();
  if (title == nullptr) return;
  // Example: a 200-wide title view with 80 points of title text puts the right edge at (200 - 80)
  // / 2 - 15 = 45, so the 15-point circle spans 30 to 45 and the 10-point spinner 35 to 45.
  const double right = titleKind() == TitleKind::Text ? (title->width() - titleWidth()) / 2 - kGapBeforeText
                                                      : kRightEdgeBesideImage;
  const double centreY = title->height() / 2.0;

  loadingView_ = new platform::ui::ActivityIndicator(title);
  loadingView_->setObjectName(QStringLiteral("loadingView"));
  loadingView_->setGeometry(squareLeftOf(right, centreY, kSpinnerSize));

  loadingCircleView_ = new platform::ui::CircleChart(title);
  loadingCircleView_->setObjectName(QStringLiteral("loadingCircleView"));
  loadingCircleView_->setGeometry(squareLeftOf(right, centreY, kCircleSize));
  loadingCircleView_->setStrokeColor(Qt::white);
  loadingCircleView_->setLineWidth(1);
  loadingCircleView_->setTotal(1);
  loadingCircleView_->setCurrent(0);
  loadingCircleView_->setClockwise(true);
  loadingCircleView_->setRotation(std::numbers::pi);
  loadingCircleView_->hide();
}

void QVBaseCollectionVC::didReceiveMemoryWarning() {
  QVBaseListVC::didReceiveMemoryWarning();
  // Only a grid that is off screen is dropped; a visible one stays.
  if (isViewLoaded() && !isViewInWindow()) releaseCollection();
}

void QVBaseCollectionVC::releaseCollection() {
  if (!collectionView_) return;
  collectionView_->setDataSource(nullptr);
  collectionView_->setDelegate(nullptr);
  // The QPointer becomes null on deletion, which is what makes collectionView build a new grid.
  delete collectionView_.data();
}

void QVBaseCollectionVC::finishLoadingData() {
  platform::dispatchMainAfter(this, platform::ui::paced(kRefreshEndDelay), [this] {
    if (loadingView_) loadingView_->stopAnimating();
    reloadCollection();
  });
}

void QVBaseCollectionVC::reloadListView() {
  platform::assertMainThread("QVBaseCollectionVC::reloadListView");
  platform::onMainThreadWhileAlive(QPointer<QVBaseCollectionVC>(this),
                                   [](QVBaseCollectionVC& self) { self.reloadCollection(); });
}

void QVBaseCollectionVC::reloadCollection() {
  if (collectionView_) collectionView_->reloadData();
}

int QVBaseCollectionVC::numberOfItemsInSection(CollectionView& /*collectionView*/, int /*section*/) {
  return 0;
}

platform::ui::ListCell* QVBaseCollectionVC::cellForItemAtIndexPath(
    CollectionView& /*collectionView*/, const platform::ui::IndexPath& /*indexPath*/) {
  return nullptr;
}

void QVBaseCollectionVC::scrollViewWillBeginDragging(platform::ui::ScrollView& /*scrollView*/) {
  isDragging_ = true;
}

void QVBaseCollectionVC::scrollViewDidEndDragging(platform::ui::ScrollView& /*scrollView*/,
                                                  bool /*willDecelerate*/) {
  isDragging_ = false;
}

void QVBaseCollectionVC::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
  if (refreshBlock) followPull(scrollView);
  loadMoreIfNearTheEnd(scrollView);
}

void QVBaseCollectionVC::followPull(const platform::ui::ScrollView& scrollView) {
  if (!loadingCircleView_) return;
  // Negative while the list is pulled past the top of its content, measured from the inset so a
  // top inset does not count as a pull.
  const double pulled = scrollView.contentOffset().y() + scrollView.contentInset().top;
  if (pulled < 0) {
    // Example: pulled -22 gives share 0.5, a half-full circle; -50 gives more than 1, a full
    // circle.
    const double share = -pulled / kPullDistance;
    if (share <= 1) {
      if (!isTriggered_ && loadingCircleView_->isHidden()) loadingCircleView_->show();
      loadingCircleView_->setCurrent(share);
    } else {
      loadingCircleView_->setCurrent(1);
      // Fires only once the finger is lifted and only once per pull; isTriggered_ blocks repeats
      // while the list is still past the threshold.
      if (!isDragging_ && !isTriggered_) {
        loadingCircleView_->hide();
        if (loadingView_) loadingView_->startAnimating();
        isTriggered_ = true;
        refreshBlock();
      }
    }
  } else {
    loadingCircleView_->setCurrent(0);
    if (!loadingCircleView_->isHidden()) loadingCircleView_->hide();
    // Rearmed only when the list is exactly at rest, not merely above the top, so a list still
    // settling cannot trigger a second refresh.
    if (isTriggered_ && pulled == 0) isTriggered_ = false;
  }
}
