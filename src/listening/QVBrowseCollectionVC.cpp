/*
 * Base of the browse pages. Two song lists, tab 0 and tab 1, are made on first use. The tab strip
 * sits in the song section's header view, or on the page just below the bar once scrolling passes
 * offsetYThresHold(). Choosing a tab saves the scroll offset of the outgoing list, shows the other
 * list, loads it if empty and restores its offset. The bottom bar is added after the grid loads
 * and follows the view's size through an event filter.
 */
#include "listening/QVBrowseCollectionVC.h"

#include "listening/QVListeningImages.h"
#include "model/QVSongModel.h"
#include "platform/BuildSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "screens/QVStyle.h"
#include "songgrid/QVBrowseStyle.h"

#include <QEvent>

using platform::ui::CollectionView;
using platform::ui::EdgeInsets;
using platform::ui::ElementKind;
using platform::ui::IndexPath;
using platform::ui::ReusableView;
using platform::ui::WaterfallLayout;

namespace {

// Used both to register the header class and to dequeue the single holder in
// registerSongSectionViews.
const QString kTabHolderIdentifier = QStringLiteral("ReusableView");

int screenWidth() { return platform::BuildSettings::current().windowWidth; }

}  // namespace

QVBrowseCollectionVC::QVBrowseCollectionVC(QObject* parent) : QVHeaderGridVC(parent) {}

QVBrowseCollectionVC::~QVBrowseCollectionVC() {
  detachFromViewModels();
  if (!tabView_) return;
  // Cleared first so the strip can't call back into a page being destroyed; a strip with a parent
  // is deleted by that parent instead.
  tabView_->setDelegate(nullptr);
  // A strip that is in no view (not yet placed, or its holder gone) is ours.
  if (tabView_->parent() == nullptr) delete tabView_.data();
}

std::shared_ptr<QVSongListViewModel> QVBrowseCollectionVC::hotSongListViewModel() {
  // The tab number reaches configureSongList, where the page sets that list's filters.
  if (!hotSongListViewModel_) hotSongListViewModel_ = makeSongList(0);
  return hotSongListViewModel_;
}

std::shared_ptr<QVSongListViewModel> QVBrowseCollectionVC::latestSongListViewModel() {
  if (!latestSongListViewModel_) latestSongListViewModel_ = makeSongList(1);
  return latestSongListViewModel_;
}

std::shared_ptr<QVSongListViewModel> QVBrowseCollectionVC::makeSongList(int tab) {
  auto list = std::make_shared<QVSongListViewModel>();
  configureSongList(*list, tab);
  list->setBaseListVC(this);
  return list;
}

std::shared_ptr<QVSongListViewModel> QVBrowseCollectionVC::songListForTab(int index) {
  if (index == 0) return hotSongListViewModel();
  if (index == 1) return latestSongListViewModel();
  // Any other index keeps the list already shown.
  return shownSongList();
}

std::shared_ptr<QVSongListViewModel> QVBrowseCollectionVC::shownSongList() const {
  return std::dynamic_pointer_cast<QVSongListViewModel>(listViewModel());
}

QVTabView* QVBrowseCollectionVC::tabView() {
  if (!tabView_) {
    // Made without a parent, so it stays the page's to delete until it is placed.
    tabView_ = new QVTabView(QRect(0, 0, screenWidth(), QVBrowseStyle::kTabStripHeight));
    tabView_->setObjectName(QStringLiteral("tabView"));
    tabView_->setDelegate(this);
    tabView_->setUpWithTabs(tabTitles());
    // Selecting counts as a tap: the page shows tab 0's list from here on.
    tabView_->setSelectedIndex(0);
  }
  return tabView_;
}

WaterfallLayout::Placement QVBrowseCollectionVC::itemPlacement() const {
  return WaterfallLayout::Placement::LeftToRight;
}

void QVBrowseCollectionVC::willLoadGrid() {
  // Tab 0's list is set before the page's hook, so the first grid shows it.
  setListViewModel(hotSongListViewModel());
  willLoadBrowseView();
}

void QVBrowseCollectionVC::didLoadGrid() {
  addBottomBar();
  CollectionView* grid = collectionView();
  EdgeInsets inset = grid->contentInset();
  // The bottom inset grows by the bar's height so the last items can scroll clear of the bar.
  inset.bottom += QVBrowseStyle::kBottomBarHeight;
  grid->setContentInset(inset);
  didLoadBrowseView();
}

void QVBrowseCollectionVC::addBottomBar() {
  const BottomBar look = bottomBar();
  createSongBtn_ = new platform::ui::Button(view());
  createSongBtn_->setObjectName(QStringLiteral("createSongBtn"));
  createSongBtn_->setTitle(look.title);
  createSongBtn_->setTitleColor(Qt::white);
  createSongBtn_->setFont(QVStyle::font(14));
  const QPixmap add = listeningImage(QStringLiteral("global_footer_icon_add"));
  createSongBtn_->setImage(add);
  // The same icon for the highlighted state keeps it unchanged while pressed.
  createSongBtn_->setImage(add, platform::ui::Button::State::Highlighted);
  createSongBtn_->setBackgroundImage(platform::ui::solidColorImage(look.background));
  connect(createSongBtn_, &platform::ui::Button::clicked, this, [this] { bottomBarPressed(); });
  placeBottomBar();
  createSongBtn_->show();
  createSongBtn_->raise();
  // The bar is placed once here and again on each resize of the view, caught by eventFilter.
  view()->installEventFilter(this);
}

void QVBrowseCollectionVC::placeBottomBar() {
  if (!createSongBtn_) return;
  const int height = QVBrowseStyle::kBottomBarHeight;
  createSongBtn_->setGeometry(0, view()->height() - height, view()->width(), height);
}

bool QVBrowseCollectionVC::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && isViewLoaded() && watched == view()) placeBottomBar();
  return QVHeaderGridVC::eventFilter(watched, event);
}

void QVBrowseCollectionVC::setShouldStickTabView(bool stick) {
  if (stick == shouldStickTabView_) return;
  shouldStickTabView_ = stick;
  QVTabView* strip = tabView();
  if (stick) {
    strip->setParent(view());
    strip->move(0, static_cast<int>(barHeight()));
    strip->show();
    strip->raise();
    // Raised after the strip so the bottom bar stays on top.
    if (createSongBtn_) createSongBtn_->raise();
  } else {
    strip->setParent(tabReusableView_);
    strip->move(0, 0);
    // With no holder the strip ends up parentless and hidden, and the destructor deletes it.
    strip->setVisible(tabReusableView_ != nullptr);
    // Reloading lets the grid lay out its header again with the strip back inside.
    reloadListView();
  }
}

void QVBrowseCollectionVC::tabViewDidSelectAtIndex(QVTabView* /*tabView*/, int index) {
  selectedTabIndex_ = index;
  CollectionView* grid = isViewLoaded() ? collectionView() : nullptr;
  if (const auto shown = shownSongList(); shown && grid) {
    // Example: with tab 0 at y 600, switching to tab 1 and back sets y 600 again.
    shown->setPreviousOffset({grid->contentOffset().x(), grid->contentOffset().y()});
  }
  const auto next = songListForTab(index);
  setListViewModel(next);
  // A list with no objects yet loads its first page on first selection.
  if (next && next->objects()->empty()) next->loadData();
  // Without a loaded view only the shown list changes.
  if (grid == nullptr) return;
  grid->reloadData();
  const auto offset = next ? next->previousOffset() : QVBaseListViewModel::Point{};
  grid->setContentOffset({offset.x, offset.y});
}

void QVBrowseCollectionVC::didSelectItem(const std::shared_ptr<QVBaseModel>& item, int row) {
  if (auto song = std::dynamic_pointer_cast<QVSongModel>(item)) didSelectSong(song, row);
}

void QVBrowseCollectionVC::didScrollGrid(platform::ui::ScrollView& scrollView) {
  didScrollBrowseView(scrollView);
  // The hook runs before the strip is placed; the strip sticks once the offset reaches the
  // threshold and returns when it drops below.
  setShouldStickTabView(scrollView.contentOffset().y() >= offsetYThresHold());
}

void QVBrowseCollectionVC::registerSongSectionViews(CollectionView& grid) {
  grid.registerSupplementaryViewClass<ReusableView>(ElementKind::SectionHeader, kTabHolderIdentifier);
  // The holder for {SongSection, 0} is dequeued once here and kept; songSectionHeaderView returns
  // this same view.
  tabReusableView_ = grid.dequeueReusableSupplementaryView(ElementKind::SectionHeader, kTabHolderIdentifier,
                                                           {SongSection, 0});
  tabReusableView_->setObjectName(QStringLiteral("tabReusableView"));
  // A strip that is already stuck stays on the page.
  if (!shouldStickTabView_) {
    tabView()->setParent(tabReusableView_);
    tabView()->move(0, 0);
    tabView()->show();
  }
}

double QVBrowseCollectionVC::songSectionHeaderHeight() const { return QVBrowseStyle::kTabStripHeight; }

void QVBrowseCollectionVC::didReceiveMemoryWarning() {
  QVHeaderGridVC::didReceiveMemoryWarning();
  // Nothing is released while the view is unloaded or still in a window.
  if (!isViewLoaded() || isViewInWindow()) return;
  if (tabView_) tabView_->setDelegate(nullptr);
  // QPointer::data() is null if the widget is already gone, and deleting null does nothing.
  delete tabView_.data();
  delete createSongBtn_.data();
  hotSongListViewModel_.reset();
  latestSongListViewModel_.reset();
  // Reset so the next load starts on tab 0 with the strip in its header.
  shouldStickTabView_ = false;
  selectedTabIndex_ = 0;
  releaseBrowseParts();
  unloadView();
}
