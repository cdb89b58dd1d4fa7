#pragma once

#include "platform/ui/WaterfallLayout.h"
#include "screens/QVBaseCollectionVC.h"
#include "songgrid/QVSongListViewModel.h"

#include <memory>

// "/song/?tagName=<tag>": the songs of one tag, most recommended first, in
// the two-column song grid, under the tag as the title.
class QVSongListVC : public QVBaseCollectionVC, public platform::ui::WaterfallLayoutDelegate {
  Q_OBJECT
 public:
  explicit QVSongListVC(QObject* parent = nullptr);
  ~QVSongListVC() override;

  // The route's "tagName", percent-decoded.
  QString tagName() const;
  // Made on first use, filtered by the route's "tagName".
  std::shared_ptr<QVSongListViewModel> hotSongListViewModel();
  std::shared_ptr<platform::ui::WaterfallLayout> waterfallLayout();

  int numberOfItemsInSection(platform::ui::CollectionView& collectionView, int section) override;
  platform::ui::ListCell* cellForItemAtIndexPath(platform::ui::CollectionView& collectionView,
                                                 const platform::ui::IndexPath& indexPath) override;
  void didSelectItemAtIndexPath(platform::ui::CollectionView& collectionView,
                                const platform::ui::IndexPath& indexPath) override;
  void registerCell() override;
  QSizeF sizeForItemAtIndexPath(platform::ui::CollectionView& view,
                                const platform::ui::WaterfallLayout& layout,
                                const platform::ui::IndexPath& indexPath) override;

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void didReceiveMemoryWarning() override;

 private:
  void setUpNavigationBar();

  std::shared_ptr<QVSongListViewModel> hotSongListViewModel_;
  std::shared_ptr<platform::ui::WaterfallLayout> waterfallLayout_;
};
