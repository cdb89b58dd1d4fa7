#pragma once

#include "platform/ui/WaterfallLayout.h"
#include "screens/QVBaseCollectionVC.h"

#include <QPointer>

#include <memory>

class QVSongModel;

// A page header over a two-column grid: section 0 is the header (no items),
// section 1 the items of the shown list in song grid cells (songs, or saved
// drafts). The navigation bar fades in as the header scrolls away under it.
//
// A page says which header it shows and what a tap on an item does; it sets
// its list and title in willLoadGrid() and adds its own parts in
// didLoadGrid().
class QVHeaderGridVC : public QVBaseCollectionVC, public platform::ui::WaterfallLayoutDelegate {
  Q_OBJECT
 public:
  enum Section { HeaderSection = 0, SongSection = 1 };

  explicit QVHeaderGridVC(QObject* parent = nullptr);
  ~QVHeaderGridVC() override;

  // Navigation bar plus status bar, measured when the view loads.
  double barHeight() const { return barHeight_; }
  // The scroll distance over which the bar becomes opaque.
  double offsetYThresHold() const { return offsetYThresHold_; }

  // The bar's fade for the current offset.
  void setUpNavigationBar();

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
  virtual double headerHeight() const = 0;
  virtual void registerHeaderClass(platform::ui::CollectionView& collectionView) = 0;
  // The header of section 0, filled for what the page shows now.
  virtual platform::ui::ReusableView* headerView(platform::ui::CollectionView& collectionView,
                                                 const platform::ui::IndexPath& indexPath) = 0;
  // A tap on item `row` of the shown list.
  virtual void didSelectItem(const std::shared_ptr<QVBaseModel>& item, int row) = 0;

  // The song section's own header (none unless a page brings one).
  virtual double songSectionHeaderHeight() const { return 0; }
  virtual platform::ui::ReusableView* songSectionHeaderView() { return nullptr; }
  virtual void registerSongSectionViews(platform::ui::CollectionView& /*collectionView*/) {}
  // Items go into the shortest column unless a page places them in turn.
  virtual platform::ui::WaterfallLayout::Placement itemPlacement() const;
  // The bar's alpha at scroll offset `offsetY`: y / T unless a page fades otherwise.
  virtual double navigationBarAlpha(double offsetY) const;
  // Runs on every scroll before the fade; may move the content.
  virtual void adjustScrollOffset(platform::ui::ScrollView& /*scrollView*/) {}
  // Runs on every scroll after the fade.
  virtual void didScrollGrid(platform::ui::ScrollView& /*scrollView*/) {}
  // List and title, before the base loads the grid.
  virtual void willLoadGrid() {}
  // Bar buttons, observers and the like, once the grid stands.
  virtual void didLoadGrid() {}

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // The section 0 header kept once it has been dequeued.
  template <class Header>
  Header* dequeueHeaderOnce(platform::ui::CollectionView& collectionView,
                            const platform::ui::IndexPath& indexPath, QPointer<Header>& kept);
  // Registers `Header` for section headers under its class name.
  template <class Header>
  static void registerHeader(platform::ui::CollectionView& collectionView);

  // Sets offsets below one point back to the top, so the grid cannot be
  // pulled down past its header.
  static void stopAtTheTop(platform::ui::ScrollView& scrollView);

 private:
  std::shared_ptr<QVBaseModel> itemAt(int row) const;

  std::shared_ptr<platform::ui::WaterfallLayout> waterfallLayout_;
  double barHeight_ = 0;
  double offsetYThresHold_ = 0;
};

template <class Header>
Header* QVHeaderGridVC::dequeueHeaderOnce(platform::ui::CollectionView& collectionView,
                                          const platform::ui::IndexPath& indexPath, QPointer<Header>& kept) {
  if (!kept) {
    kept = qobject_cast<Header*>(collectionView.dequeueReusableSupplementaryView(
        platform::ui::ElementKind::SectionHeader, QString::fromLatin1(Header::staticMetaObject.className()),
        indexPath));
  }
  return kept;
}

template <class Header>
void QVHeaderGridVC::registerHeader(platform::ui::CollectionView& collectionView) {
  collectionView.registerSupplementaryViewClass<Header>(
      platform::ui::ElementKind::SectionHeader, QString::fromLatin1(Header::staticMetaObject.className()));
}
