/*
 * Shows the songs of one tag as a two-column waterfall grid. viewDidLoad plugs in the layout and
 * the list view model, both made on first use, then sets the title and the top inset. The base
 * class then asks this class, as the grid's source and the layout's delegate, for counts, cells
 * and sizes. The view model filters by the decoded route tag and sorts by recommendValue, highest
 * first, and the refresh block reloads its first page. Selecting a song logs a click and pushes
 * that song's page.
 */
#include "listening/QVSongListVC.h"

#include "model/QVSongModel.h"
#include "platform/StatusBar.h"
#include "platform/ui/Metrics.h"
#include "platform/ui/NavigationController.h"
#include "screens/QVNavigationBarFade.h"
#include "screens/QVRouting.h"
#include "screens/Routes.h"
#include "services/QVTracker.h"
#include "songgrid/QVBrowseStyle.h"
#include "songgrid/QVSongCollectionViewCell.h"

#include <QUrl>

using platform::ui::CollectionView;
using platform::ui::IndexPath;
using platform::ui::WaterfallLayout;

namespace {
// Must match the identifier used in registerCell, or dequeueing finds no cell class.
const QString kSongCellIdentifier = QStringLiteral("QVSongCollectionViewCell");
}

QVSongListVC::QVSongListVC(QObject* parent) : QVBaseCollectionVC(parent) {}

QVSongListVC::~QVSongListVC() { detachFromViewModels(); }

std::shared_ptr<QVSongListViewModel> QVSongListVC::hotSongListViewModel() {
  // Built once and then reused; didReceiveMemoryWarning clears it so the next load builds it
  // again.
  if (!hotSongListViewModel_) {
    hotSongListViewModel_ = std::make_shared<QVSongListViewModel>();
    hotSongListViewModel_->tagName = tagName();
    // Sent to the service as the sort clause: highest recommendValue first.
    hotSongListViewModel_->orderBy = QStringLiteral("recommendValue DESC");
    hotSongListViewModel_->setBaseListVC(this);
  }
  return hotSongListViewModel_;
}

// Pages that open a tag escape its name, so that route characters in it
// stay part of the name.
QString QVSongListVC::tagName() const {
  // Decodes percent escapes, so a route value of "rock%26roll" gives the tag "rock&roll". A
  // missing parameter gives an empty tag.
  return QUrl::fromPercentEncoding(routeParameters().value(QStringLiteral("tagName")).toUtf8());
}

std::shared_ptr<WaterfallLayout> QVSongListVC::waterfallLayout() {
  if (!waterfallLayout_) {
    waterfallLayout_ = std::make_shared<WaterfallLayout>();
    waterfallLayout_->columnCount = 2;
    waterfallLayout_->columnSpacing = QVBrowseStyle::kGridSpacing;
    waterfallLayout_->itemSpacing = QVBrowseStyle::kGridSpacing;
    const double inset = QVBrowseStyle::kGridSpacing;
    // The same grid spacing is used between columns, between items and around the section.
    waterfallLayout_->sectionInset = {inset, inset, inset, inset};
    waterfallLayout_->placement = WaterfallLayout::Placement::LeftToRight;
    waterfallLayout_->setDelegate(this);
  }
  return waterfallLayout_;
}

void QVSongListVC::viewDidLoad() {
  setCollectionViewLayout(waterfallLayout());
  setListViewModel(hotSongListViewModel());
  // The block holds a QPointer, so a refresh that fires after the page is gone does nothing.
  refreshBlock = [screen = QPointer<QVSongListVC>(this)] {
    if (screen) screen->listViewModel()->loadData();
  };
  setTitle(tagName());
  QVBaseCollectionVC::viewDidLoad();
  // The grid starts below the bars.
  const int statusBar = platform::StatusBar::isHidden() ? 0 : platform::ui::kStatusBarHeight;
  auto inset = collectionView()->contentInset();
  inset.top = platform::ui::kNavigationBarHeight + statusBar;
  collectionView()->setContentInset(inset);
  // A negative offset equal to the inset shows the first row just below the bars instead of under
  // them.
  collectionView()->setContentOffset({0, -inset.top});
  setUpNavigationBar();
}

void QVSongListVC::viewWillAppear(bool animated) {
  QVBaseCollectionVC::viewWillAppear(animated);
  setUpNavigationBar();
}

void QVSongListVC::setUpNavigationBar() { QVNavigationBarFade::apply(*this, 1.0); }

void QVSongListVC::didReceiveMemoryWarning() {
  QVBaseCollectionVC::didReceiveMemoryWarning();
  // Nothing is dropped while the page is on screen or before its view exists. Otherwise the model,
  // the layout and the view are released, and the accessors rebuild them on the next load.
  if (!isViewLoaded() || isViewInWindow()) return;
  hotSongListViewModel_.reset();
  waterfallLayout_.reset();
  unloadView();
}

int QVSongListVC::numberOfItemsInSection(CollectionView& /*collectionView*/, int /*section*/) {
  // Counts from listViewModel(), which viewDidLoad set to the same model that
  // cellForItemAtIndexPath reads.
  return static_cast<int>(listViewModel()->objects()->size());
}

platform::ui::ListCell* QVSongListVC::cellForItemAtIndexPath(CollectionView& collectionView,
                                                             const IndexPath& indexPath) {
  auto* cell = qobject_cast<QVSongCollectionViewCell*>(
      collectionView.dequeueReusableCell(kSongCellIdentifier, indexPath));
  // A cell of another type gives null, which is returned without being set up.
  if (cell != nullptr)
    cell->setUpWithSong(hotSongListViewModel()->songAt(static_cast<std::size_t>(indexPath.item)));
  return cell;
}

void QVSongListVC::didSelectItemAtIndexPath(CollectionView& /*collectionView*/, const IndexPath& indexPath) {
  const auto song = hotSongListViewModel()->songAt(static_cast<std::size_t>(indexPath.item));
  // songAt returns null for an index past the end, so such a tap does nothing.
  if (!song) return;
  QVTracker::trackEvent(QStringLiteral("home_song.click"),
                        {{QStringLiteral("type"), QStringLiteral("recommend")},
                         {QStringLiteral("position"), QString::number(indexPath.item + 1)}});
  if (platform::ui::NavigationController* stack = navigationController()) {
    // A song with no id still pushes a route, built from an empty id.
    pushViewControllerWithRoute(*stack, Routes::song(song->_id.value_or(QString())), song);
  }
}

void QVSongListVC::registerCell() {
  collectionView()->registerCellClass<QVSongCollectionViewCell>(kSongCellIdentifier);
}

QSizeF QVSongListVC::sizeForItemAtIndexPath(CollectionView& /*view*/, const WaterfallLayout& /*layout*/,
                                            const IndexPath& /*indexPath*/) {
  // Every cell has the same size, whatever the item.
  return QVSongCollectionViewCell::sizeForCell();
}
