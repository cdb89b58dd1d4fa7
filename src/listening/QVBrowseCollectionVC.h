#pragma once

#include "listening/QVSongListViewModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/WaterfallLayout.h"
#include "ui/QVBaseCollectionVC.h"
#include "ui/QVTabView.h"

#include <QPointer>

#include <memory>

class QVSongModel;

// The two-section browse layout of the home, tune, singer and event pages:
// section 0 is the page header (no items), section 1 the song grid of the
// shown tab under a two-tab strip. The strip sticks below the navigation bar
// once the header has scrolled away, and the bar fades in as it goes. Each
// tab keeps its own list, paging state and scroll offset. A create bar runs
// along the bottom.
//
// A page says which header it shows, how its lists are filtered and what a
// tap on a song does; it sets its title and refresh action in
// willLoadBrowseView() and adds its own items in didLoadBrowseView().
class QVBrowseCollectionVC : public QVBaseCollectionVC,
                             public platform::ui::WaterfallLayoutDelegate,
                             public QVTabViewDelegate {
  Q_OBJECT
 public:
  enum Section { HeaderSection = 0, SongSection = 1 };

  explicit QVBrowseCollectionVC(QObject* parent = nullptr);
  ~QVBrowseCollectionVC() override;

  // Tab 0 and tab 1, made on first use and linked to this page.
  std::shared_ptr<QVSongListViewModel> hotSongListViewModel();
  std::shared_ptr<QVSongListViewModel> latestSongListViewModel();
  // The list shown now (one of the two).
  std::shared_ptr<QVSongListViewModel> shownSongList() const;

  QVTabView* tabView();
  platform::ui::ReusableView* tabReusableView() const { return tabReusableView_; }
  int selectedTabIndex() const { return selectedTabIndex_; }
  bool shouldStickTabView() const { return shouldStickTabView_; }
  // Moves the strip onto the page, just below the bar (true), or back into
  // its section header (false); nothing when the value is unchanged.
  void setShouldStickTabView(bool stick);

  double contentInsetTop() const { return contentInsetTop_; }
  double barHeight() const { return barHeight_; }
  // The scroll offset at which the strip reaches the bottom of the bar.
  double offsetYThresHold() const { return offsetYThresHold_; }
  platform::ui::Button* createSongBtn() const { return createSongBtn_; }

  // The bar's fade for the current offset.
  void setUpNavigationBar();

  void tabViewDidSelectAtIndex(QVTabView* tabView, int index) override;

  int numberOfSectionsInCollectionView(platform::ui::CollectionView& collectionView) override;
  int numberOfItemsInSection(platform::ui::CollectionView& collectionView, int section) override;
  platform::ui::ListCell* cellForItemAtIndexPath(platform::ui::CollectionView& collectionView,
                                                 const platform::ui::IndexPath& indexPath) override;
  platform::ui::ReusableView* viewForSupplementaryElement(platform::ui::CollectionView& collectionView,
                                                          platform::ui::ElementKind kind,
                                                          const platform::ui::IndexPath& indexPath) override;
  void didSelectItemAtIndexPath(platform::ui::CollectionView& collectionView,
                                const platform::ui::IndexPath& indexPath) override;
  void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
  void registerCell() override;

  QSizeF sizeForItemAtIndexPath(platform::ui::CollectionView& view,
                                const platform::ui::WaterfallLayout& layout,
                                const platform::ui::IndexPath& indexPath) override;
  double heightForHeaderInSection(platform::ui::CollectionView& view,
                                  const platform::ui::WaterfallLayout& layout, int section) override;
  platform::ui::EdgeInsets insetForSectionAtIndex(platform::ui::CollectionView& view,
                                                  const platform::ui::WaterfallLayout& layout,
                                                  int section) override;
  double columnSpacingForSectionAtIndex(platform::ui::CollectionView& view,
                                        const platform::ui::WaterfallLayout& layout, int section) override;
  double itemSpacingForSectionAtIndex(platform::ui::CollectionView& view,
                                      const platform::ui::WaterfallLayout& layout, int section) override;

 protected:
  // What a page brings.
  virtual QStringList tabTitles() const = 0;
  // Sets the filters of tab `tab`'s list.
  virtual void configureSongList(QVSongListViewModel& list, int tab) = 0;
  virtual double headerHeight() const = 0;
  virtual void registerHeaderClass(platform::ui::CollectionView& collectionView) = 0;
  // The header of section 0, filled for what the page shows now.
  virtual platform::ui::ReusableView* headerView(platform::ui::CollectionView& collectionView,
                                                 const platform::ui::IndexPath& indexPath) = 0;
  virtual void didSelectSong(const std::shared_ptr<QVSongModel>& song, int row) = 0;
  // The bar's alpha at scroll offset `offsetY`: y / T unless a page fades otherwise.
  virtual double navigationBarAlpha(double offsetY) const;
  // Runs on every scroll before the fade; may move the content.
  virtual void adjustScrollOffset(platform::ui::ScrollView& /*scrollView*/) {}
  // Runs on every scroll after the fade, before the strip is placed.
  virtual void didScrollBrowseView(platform::ui::ScrollView& /*scrollView*/) {}
  // Title and refresh action, before the base loads the grid.
  virtual void willLoadBrowseView() {}
  // Bar buttons, observers and the like, once everything else stands.
  virtual void didLoadBrowseView() {}
  // Drops the page's own parts on a memory warning while out of sight.
  virtual void releaseBrowseParts() {}

  // The bottom create bar, made once in viewDidLoad.
  struct BottomBar {
    QString title;
    QColor background;
  };
  virtual BottomBar bottomBar() const = 0;
  virtual void bottomBarPressed() = 0;
  // Where the bottom bar sits when the view changes size: along the bottom
  // edge unless a page moves it itself.
  virtual void placeBottomBar();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void didReceiveMemoryWarning() override;

  // The section 0 header kept once it has been dequeued.
  template <class Header>
  Header* dequeueHeaderOnce(platform::ui::CollectionView& collectionView,
                            const platform::ui::IndexPath& indexPath, QPointer<Header>& kept);

 private:
  std::shared_ptr<QVSongListViewModel> makeSongList(int tab);
  std::shared_ptr<QVSongListViewModel> songListForTab(int index);
  void addBottomBar();
  bool eventFilter(QObject* watched, QEvent* event) override;

  std::shared_ptr<platform::ui::WaterfallLayout> waterfallLayout_;
  std::shared_ptr<QVSongListViewModel> hotSongListViewModel_;
  std::shared_ptr<QVSongListViewModel> latestSongListViewModel_;
  QPointer<platform::ui::ReusableView> tabReusableView_;
  QPointer<QVTabView> tabView_;
  QPointer<platform::ui::Button> createSongBtn_;
  int selectedTabIndex_ = 0;
  bool shouldStickTabView_ = false;
  double contentInsetTop_ = 0;
  double barHeight_ = 0;
  double offsetYThresHold_ = 0;
};

template <class Header>
Header* QVBrowseCollectionVC::dequeueHeaderOnce(platform::ui::CollectionView& collectionView,
                                                const platform::ui::IndexPath& indexPath,
                                                QPointer<Header>& kept) {
  if (!kept) {
    kept = qobject_cast<Header*>(collectionView.dequeueReusableSupplementaryView(
        platform::ui::ElementKind::SectionHeader, QString::fromLatin1(Header::staticMetaObject.className()),
        indexPath));
  }
  return kept;
}
