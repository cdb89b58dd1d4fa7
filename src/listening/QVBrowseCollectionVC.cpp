#include "listening/QVBrowseCollectionVC.h"

#include "listening/QVBrowseStyle.h"
#include "listening/QVListeningImages.h"
#include "listening/QVNavigationBarFade.h"
#include "listening/QVSongCollectionViewCell.h"
#include "platform/BuildSettings.h"
#include "platform/StatusBar.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Metrics.h"
#include "ui/QVStyle.h"

#include <QEvent>

using platform::ui::CollectionView;
using platform::ui::EdgeInsets;
using platform::ui::ElementKind;
using platform::ui::IndexPath;
using platform::ui::ReusableView;
using platform::ui::WaterfallLayout;

namespace {

const QString kSongCellIdentifier = QStringLiteral("QVSongCollectionViewCell");
const QString kTabHolderIdentifier = QStringLiteral("ReusableView");

int screenWidth() { return platform::BuildSettings::current().windowWidth; }

}  // namespace

QVBrowseCollectionVC::QVBrowseCollectionVC(QObject* parent) : QVBaseCollectionVC(parent) {}

QVBrowseCollectionVC::~QVBrowseCollectionVC() {
  detachFromViewModels();
  if (!tabView_) return;
  tabView_->setDelegate(nullptr);
  // A strip that is in no view (not yet placed, or its holder gone) is ours.
  if (tabView_->parent() == nullptr) delete tabView_.data();
}

std::shared_ptr<QVSongListViewModel> QVBrowseCollectionVC::hotSongListViewModel() {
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
  return shownSongList();
}

std::shared_ptr<QVSongListViewModel> QVBrowseCollectionVC::shownSongList() const {
  return std::dynamic_pointer_cast<QVSongListViewModel>(listViewModel());
}

QVTabView* QVBrowseCollectionVC::tabView() {
  if (!tabView_) {
    tabView_ = new QVTabView(QRect(0, 0, screenWidth(), QVBrowseStyle::kTabStripHeight));
    tabView_->setObjectName(QStringLiteral("tabView"));
    tabView_->setDelegate(this);
    tabView_->setUpWithTabs(tabTitles());
    // Selecting counts as a tap: the page shows tab 0's list from here on.
    tabView_->setSelectedIndex(0);
  }
  return tabView_;
}

void QVBrowseCollectionVC::viewDidLoad() {
  const int statusBar = platform::StatusBar::isHidden() ? 0 : platform::ui::kStatusBarHeight;
  barHeight_ = platform::ui::kNavigationBarHeight + statusBar;
  offsetYThresHold_ = headerHeight() - barHeight_;
  contentInsetTop_ = 0;

  waterfallLayout_ = std::make_shared<WaterfallLayout>();
  waterfallLayout_->columnCount = 2;
  waterfallLayout_->columnSpacing = QVBrowseStyle::kGridSpacing;
  waterfallLayout_->itemSpacing = QVBrowseStyle::kGridSpacing;
  waterfallLayout_->placement = WaterfallLayout::Placement::LeftToRight;
  waterfallLayout_->setDelegate(this);
  setCollectionViewLayout(waterfallLayout_);
  setListViewModel(hotSongListViewModel());
  willLoadBrowseView();

  QVBaseCollectionVC::viewDidLoad();

  addBottomBar();
  CollectionView* grid = collectionView();
  EdgeInsets inset = grid->contentInset();
  inset.top = contentInsetTop_;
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
  createSongBtn_->setImage(add, platform::ui::Button::State::Highlighted);
  createSongBtn_->setBackgroundImage(platform::ui::solidColorImage(look.background));
  connect(createSongBtn_, &platform::ui::Button::clicked, this, [this] { bottomBarPressed(); });
  placeBottomBar();
  createSongBtn_->show();
  createSongBtn_->raise();
  view()->installEventFilter(this);
}

void QVBrowseCollectionVC::placeBottomBar() {
  if (!createSongBtn_) return;
  const int height = QVBrowseStyle::kBottomBarHeight;
  createSongBtn_->setGeometry(0, view()->height() - height, view()->width(), height);
}

bool QVBrowseCollectionVC::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && isViewLoaded() && watched == view()) placeBottomBar();
  return QVBaseCollectionVC::eventFilter(watched, event);
}

void QVBrowseCollectionVC::viewWillAppear(bool animated) {
  QVBaseCollectionVC::viewWillAppear(animated);
  setUpNavigationBar();
}

void QVBrowseCollectionVC::setUpNavigationBar() {
  const double offsetY = isViewLoaded() ? collectionView()->contentOffset().y() : 0;
  QVNavigationBarFade::apply(*this, navigationBarAlpha(offsetY));
}

double QVBrowseCollectionVC::navigationBarAlpha(double offsetY) const {
  return QVNavigationBarFade::pageAlpha(offsetY, offsetYThresHold_);
}

void QVBrowseCollectionVC::setShouldStickTabView(bool stick) {
  if (stick == shouldStickTabView_) return;
  shouldStickTabView_ = stick;
  QVTabView* strip = tabView();
  if (stick) {
    strip->setParent(view());
    strip->move(0, static_cast<int>(barHeight_));
    strip->show();
    strip->raise();
    if (createSongBtn_) createSongBtn_->raise();
  } else {
    strip->setParent(tabReusableView_);
    strip->move(0, 0);
    strip->setVisible(tabReusableView_ != nullptr);
    reloadListView();
  }
}

void QVBrowseCollectionVC::tabViewDidSelectAtIndex(QVTabView* /*tabView*/, int index) {
  selectedTabIndex_ = index;
  CollectionView* grid = isViewLoaded() ? collectionView() : nullptr;
  if (const auto shown = shownSongList(); shown && grid) {
    shown->setPreviousOffset({grid->contentOffset().x(), grid->contentOffset().y()});
  }
  const auto next = songListForTab(index);
  setListViewModel(next);
  if (next && next->objects()->empty()) next->loadData();
  if (grid == nullptr) return;
  grid->reloadData();
  const auto offset = next ? next->previousOffset() : QVBaseListViewModel::Point{};
  grid->setContentOffset({offset.x, offset.y});
}

int QVBrowseCollectionVC::numberOfSectionsInCollectionView(CollectionView& /*collectionView*/) { return 2; }

int QVBrowseCollectionVC::numberOfItemsInSection(CollectionView& /*collectionView*/, int section) {
  const auto shown = shownSongList();
  if (section != SongSection || !shown) return 0;
  return static_cast<int>(shown->objects()->size());
}

platform::ui::ListCell* QVBrowseCollectionVC::cellForItemAtIndexPath(CollectionView& collectionView,
                                                                     const IndexPath& indexPath) {
  auto* cell = qobject_cast<QVSongCollectionViewCell*>(
      collectionView.dequeueReusableCell(kSongCellIdentifier, indexPath));
  if (cell == nullptr) return nullptr;
  const auto shown = shownSongList();
  cell->setUpWithSong(shown ? shown->songAt(static_cast<std::size_t>(indexPath.item)) : nullptr);
  return cell;
}

ReusableView* QVBrowseCollectionVC::viewForSupplementaryElement(CollectionView& collectionView,
                                                                ElementKind kind,
                                                                const IndexPath& indexPath) {
  if (kind != ElementKind::SectionHeader) return nullptr;
  if (indexPath.section == HeaderSection) return headerView(collectionView, indexPath);
  if (indexPath.section == SongSection) return tabReusableView_;
  return nullptr;
}

void QVBrowseCollectionVC::didSelectItemAtIndexPath(CollectionView& /*collectionView*/,
                                                    const IndexPath& indexPath) {
  const auto shown = shownSongList();
  if (indexPath.section != SongSection || !shown) return;
  if (const auto song = shown->songAt(static_cast<std::size_t>(indexPath.item)))
    didSelectSong(song, indexPath.item);
}

void QVBrowseCollectionVC::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
  QVBaseCollectionVC::scrollViewDidScroll(scrollView);
  adjustScrollOffset(scrollView);
  setUpNavigationBar();
  didScrollBrowseView(scrollView);
  setShouldStickTabView(scrollView.contentOffset().y() >= offsetYThresHold_);
}

void QVBrowseCollectionVC::registerCell() {
  CollectionView* grid = collectionView();
  registerHeaderClass(*grid);
  grid->registerSupplementaryViewClass<ReusableView>(ElementKind::SectionHeader, kTabHolderIdentifier);
  grid->registerCellClass<QVSongCollectionViewCell>(kSongCellIdentifier);
  tabReusableView_ = grid->dequeueReusableSupplementaryView(ElementKind::SectionHeader, kTabHolderIdentifier,
                                                            {SongSection, 0});
  tabReusableView_->setObjectName(QStringLiteral("tabReusableView"));
  if (!shouldStickTabView_) {
    tabView()->setParent(tabReusableView_);
    tabView()->move(0, 0);
    tabView()->show();
  }
}

QSizeF QVBrowseCollectionVC::sizeForItemAtIndexPath(CollectionView& /*view*/,
                                                    const WaterfallLayout& /*layout*/,
                                                    const IndexPath& /*indexPath*/) {
  return QVSongCollectionViewCell::sizeForCell();
}

double QVBrowseCollectionVC::heightForHeaderInSection(CollectionView& /*view*/,
                                                      const WaterfallLayout& /*layout*/, int section) {
  if (section == HeaderSection) return headerHeight();
  if (section == SongSection) return QVBrowseStyle::kTabStripHeight;
  return 0;
}

EdgeInsets QVBrowseCollectionVC::insetForSectionAtIndex(CollectionView& /*view*/,
                                                        const WaterfallLayout& /*layout*/, int section) {
  const double inset = section == SongSection ? QVBrowseStyle::kGridSpacing : 0;
  return {inset, inset, inset, inset};
}

double QVBrowseCollectionVC::columnSpacingForSectionAtIndex(CollectionView& /*view*/,
                                                            const WaterfallLayout& /*layout*/, int section) {
  return section == SongSection ? QVBrowseStyle::kGridSpacing : 0;
}

double QVBrowseCollectionVC::itemSpacingForSectionAtIndex(CollectionView& /*view*/,
                                                          const WaterfallLayout& /*layout*/, int section) {
  return section == SongSection ? QVBrowseStyle::kGridSpacing : 0;
}

void QVBrowseCollectionVC::didReceiveMemoryWarning() {
  QVBaseCollectionVC::didReceiveMemoryWarning();
  if (!isViewLoaded() || isViewInWindow()) return;
  if (tabView_) tabView_->setDelegate(nullptr);
  delete tabView_.data();
  delete createSongBtn_.data();
  hotSongListViewModel_.reset();
  latestSongListViewModel_.reset();
  waterfallLayout_.reset();
  shouldStickTabView_ = false;
  selectedTabIndex_ = 0;
  releaseBrowseParts();
  unloadView();
}
