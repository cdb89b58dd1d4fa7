#pragma once

#include "platform/ui/Button.h"
#include "screens/QVTabView.h"
#include "songgrid/QVHeaderGridVC.h"
#include "songgrid/QVSongListViewModel.h"

#include <QPointer>

#include <memory>

class QVSongModel;

// The browse layout of the home, tune, singer and event pages: a page header
// over the song grid of the shown tab under a two-tab strip. The strip
// sticks below the navigation bar once the header has scrolled away. Each
// tab keeps its own list, paging state and scroll offset. A create bar runs
// along the bottom.
//
// A page says which header it shows, how its lists are filtered and what a
// tap on a song does; it sets its title and refresh action in
// willLoadBrowseView() and adds its own items in didLoadBrowseView().
class QVBrowseCollectionVC : public QVHeaderGridVC, public QVTabViewDelegate {
  Q_OBJECT
 public:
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

  platform::ui::Button* createSongBtn() const { return createSongBtn_; }

  void tabViewDidSelectAtIndex(QVTabView* tabView, int index) override;

 protected:
  // What a page brings.
  virtual QStringList tabTitles() const = 0;
  // Sets the filters of tab `tab`'s list.
  virtual void configureSongList(QVSongListViewModel& list, int tab) = 0;
  virtual void didSelectSong(const std::shared_ptr<QVSongModel>& song, int row) = 0;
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

  void didSelectItem(const std::shared_ptr<QVBaseModel>& item, int row) override;
  double songSectionHeaderHeight() const override;
  platform::ui::ReusableView* songSectionHeaderView() override { return tabReusableView_; }
  void registerSongSectionViews(platform::ui::CollectionView& collectionView) override;
  platform::ui::WaterfallLayout::Placement itemPlacement() const override;
  void didScrollGrid(platform::ui::ScrollView& scrollView) override;
  void willLoadGrid() override;
  void didLoadGrid() override;
  void didReceiveMemoryWarning() override;

 private:
  std::shared_ptr<QVSongListViewModel> makeSongList(int tab);
  std::shared_ptr<QVSongListViewModel> songListForTab(int index);
  void addBottomBar();
  bool eventFilter(QObject* watched, QEvent* event) override;

  std::shared_ptr<QVSongListViewModel> hotSongListViewModel_;
  std::shared_ptr<QVSongListViewModel> latestSongListViewModel_;
  QPointer<platform::ui::ReusableView> tabReusableView_;
  QPointer<QVTabView> tabView_;
  QPointer<platform::ui::Button> createSongBtn_;
  int selectedTabIndex_ = 0;
  bool shouldStickTabView_ = false;
};
