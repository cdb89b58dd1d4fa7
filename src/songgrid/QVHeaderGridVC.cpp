/*
 * Builds a two-section waterfall grid under a page header and fades the navigation bar in as the
 * header scrolls away. viewDidLoad measures the bar and sets up a two-column layout. It then calls
 * willLoadGrid before the base load and didLoadGrid after it, so subclasses set their list first
 * and add extras last. As the grid's data source and layout delegate, this class answers for
 * counts, cells, headers, sizes and spacing; items come from the shown list view model and go only
 * into the song section.
 */
#include "songgrid/QVHeaderGridVC.h"

#include "making/QVDraftModel.h"
#include "model/QVSongModel.h"
#include "platform/StatusBar.h"
#include "platform/ui/Metrics.h"
#include "screens/QVNavigationBarFade.h"
#include "songgrid/QVBrowseStyle.h"
#include "songgrid/QVSongCollectionViewCell.h"

using platform::ui::CollectionView;
using platform::ui::EdgeInsets;
using platform::ui::ElementKind;
using platform::ui::IndexPath;
using platform::ui::ReusableView;
using platform::ui::WaterfallLayout;

namespace {

const QString kSongCellIdentifier = QStringLiteral("QVSongCollectionViewCell");

}  // namespace

QVHeaderGridVC::QVHeaderGridVC(QObject* parent) : QVBaseCollectionVC(parent) {}

QVHeaderGridVC::~QVHeaderGridVC() { detachFromViewModels(); }

void QVHeaderGridVC::viewDidLoad() {
  // The bar height counts the status bar only while the status bar is shown.
  const int statusBar = platform::StatusBar::isHidden() ? 0 : platform::ui::kStatusBarHeight;
  barHeight_ = platform::ui::kNavigationBarHeight + statusBar;
  // The threshold is how far the header can scroll before its bottom meets the bar; for example, a
  // 200-point header under a 64-point bar gives 136.
  offsetYThresHold_ = headerHeight() - barHeight_;

  waterfallLayout_ = std::make_shared<WaterfallLayout>();
  waterfallLayout_->columnCount = 2;
  waterfallLayout_->columnSpacing = QVBrowseStyle::kGridSpacing;
  waterfallLayout_->itemSpacing = QVBrowseStyle::kGridSpacing;
  // Placement comes from the virtual hook, so a page can override it.
  waterfallLayout_->placement = itemPlacement();
  waterfallLayout_->setDelegate(this);
  setCollectionViewLayout(waterfallLayout_);
  // Runs after the layout is set and before the base viewDidLoad, so the list and title it sets
  // are in place when the base loads.
  willLoadGrid();

  QVBaseCollectionVC::viewDidLoad();

  EdgeInsets inset = collectionView()->contentInset();
  // A zero top inset lets the header start at the very top, under the bar.
  inset.top = 0;
  collectionView()->setContentInset(inset);
  didLoadGrid();
}

void QVHeaderGridVC::viewWillAppear(bool animated) {
  QVBaseCollectionVC::viewWillAppear(animated);
  setUpNavigationBar();
}

WaterfallLayout::Placement QVHeaderGridVC::itemPlacement() const {
  return WaterfallLayout::Placement::ShortestColumn;
}

void QVHeaderGridVC::setUpNavigationBar() {
  // Before the view loads there is no offset to read, so the bar takes the alpha for offset 0.
  const double offsetY = isViewLoaded() ? collectionView()->contentOffset().y() : 0;
  QVNavigationBarFade::apply(*this, navigationBarAlpha(offsetY));
}

double QVHeaderGridVC::navigationBarAlpha(double offsetY) const {
  return QVNavigationBarFade::pageAlpha(offsetY, offsetYThresHold_);
}

void QVHeaderGridVC::stopAtTheTop(platform::ui::ScrollView& scrollView) {
  QVNavigationBarFade::stopAtTop(scrollView);
}

std::shared_ptr<QVBaseModel> QVHeaderGridVC::itemAt(int row) const {
  const auto shown = listViewModel();
  // Returns null for no list, a negative row or a row past the end, so callers need not check
  // bounds.
  if (!shown || row < 0) return nullptr;
  const auto items = shown->objects();
  return static_cast<std::size_t>(row) < items->size() ? (*items)[static_cast<std::size_t>(row)] : nullptr;
}

// There are always two sections, even with no items, so the header section always exists.
int QVHeaderGridVC::numberOfSectionsInCollectionView(CollectionView& /*collectionView*/) { return 2; }

int QVHeaderGridVC::numberOfItemsInSection(CollectionView& /*collectionView*/, int section) {
  const auto shown = listViewModel();
  // The header section never has items.
  if (section != SongSection || !shown) return 0;
  return static_cast<int>(shown->objects()->size());
}

platform::ui::ListCell* QVHeaderGridVC::cellForItemAtIndexPath(CollectionView& collectionView,
                                                               const IndexPath& indexPath) {
  auto* cell = qobject_cast<QVSongCollectionViewCell*>(
      collectionView.dequeueReusableCell(kSongCellIdentifier, indexPath));
  if (cell == nullptr) return nullptr;
  const auto item = itemAt(indexPath.item);
  // Drafts are tried first; anything else goes to the song set-up, which also takes the null that
  // a failed cast gives.
  if (auto draft = std::dynamic_pointer_cast<QVDraftModel>(item)) {
    cell->setUpWithDraft(draft);
  } else {
    cell->setUpWithSong(std::dynamic_pointer_cast<QVSongModel>(item));
  }
  return cell;
}

ReusableView* QVHeaderGridVC::viewForSupplementaryElement(CollectionView& collectionView, ElementKind kind,
                                                          const IndexPath& indexPath) {
  // Only section headers are supplied; section 1 gets its header from the page hook, which is null
  // by default.
  if (kind != ElementKind::SectionHeader) return nullptr;
  if (indexPath.section == HeaderSection) return headerView(collectionView, indexPath);
  if (indexPath.section == SongSection) return songSectionHeaderView();
  return nullptr;
}

void QVHeaderGridVC::didSelectItemAtIndexPath(CollectionView& /*collectionView*/,
                                              const IndexPath& indexPath) {
  if (indexPath.section != SongSection) return;
  // Taps that find no item are dropped.
  if (const auto item = itemAt(indexPath.item)) didSelectItem(item, indexPath.item);
}

void QVHeaderGridVC::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
  QVBaseCollectionVC::scrollViewDidScroll(scrollView);
  // The adjustment runs first, so the fade reads the adjusted offset.
  adjustScrollOffset(scrollView);
  setUpNavigationBar();
  didScrollGrid(scrollView);
}

void QVHeaderGridVC::registerCell() {
  CollectionView* grid = collectionView();
  // These identifiers must match the ones the dequeues use: the header's class name and
  // kSongCellIdentifier.
  registerHeaderClass(*grid);
  registerSongSectionViews(*grid);
  grid->registerCellClass<QVSongCollectionViewCell>(kSongCellIdentifier);
}

QSizeF QVHeaderGridVC::sizeForItemAtIndexPath(CollectionView& /*view*/, const WaterfallLayout& /*layout*/,
                                              const IndexPath& indexPath) {
  // The header section has no items; the empty size only answers the delegate.
  return indexPath.section == SongSection ? QVSongCollectionViewCell::sizeForCell() : QSizeF();
}

double QVHeaderGridVC::heightForHeaderInSection(CollectionView& /*view*/, const WaterfallLayout& /*layout*/,
                                                int section) {
  // Sections past 1 get height 0.
  if (section == HeaderSection) return headerHeight();
  if (section == SongSection) return songSectionHeaderHeight();
  return 0;
}

EdgeInsets QVHeaderGridVC::insetForSectionAtIndex(CollectionView& /*view*/, const WaterfallLayout& /*layout*/,
                                                  int section) {
  // Only the song section gets the 12-point insets, so the header spans the full width.
  const double inset = section == SongSection ? QVBrowseStyle::kGridSpacing : 0;
  return {inset, inset, inset, inset};
}

double QVHeaderGridVC::columnSpacingForSectionAtIndex(CollectionView& /*view*/,
                                                      const WaterfallLayout& /*layout*/, int section) {
  return section == SongSection ? QVBrowseStyle::kGridSpacing : 0;
}

double QVHeaderGridVC::itemSpacingForSectionAtIndex(CollectionView& /*view*/,
                                                    const WaterfallLayout& /*layout*/, int section) {
  return section == SongSection ? QVBrowseStyle::kGridSpacing : 0;
}
