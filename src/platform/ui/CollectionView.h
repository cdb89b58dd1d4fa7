#pragma once

#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/ReusableView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ShownElements.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform::ui {

class CollectionView;

class CollectionViewDataSource {
 public:
  virtual ~CollectionViewDataSource() = default;
  virtual int numberOfSectionsInCollectionView(CollectionView& /*collectionView*/) { return 1; }
  virtual int numberOfItemsInSection(CollectionView& collectionView, int section) = 0;
  // Return a cell from dequeueReusableCell(), filled for the item.
  virtual ListCell* cellForItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) = 0;
  // A section header (indexPath.item is 0), from dequeueReusableSupplementaryView().
  virtual ReusableView* viewForSupplementaryElement(CollectionView& /*collectionView*/, ElementKind /*kind*/,
                                                    const IndexPath& /*indexPath*/) {
    return nullptr;
  }
};

class CollectionViewDelegate : public ScrollViewDelegate {
 public:
  virtual void didSelectItemAtIndexPath(CollectionView& /*collectionView*/, const IndexPath& /*indexPath*/) {}
};

// Items in sections, placed by a layout. Only the elements in sight have
// widgets; an element that scrolls away gives its view back for reuse.
class CollectionView : public ScrollView {
  Q_OBJECT
 public:
  explicit CollectionView(std::shared_ptr<CollectionViewLayout> layout, QWidget* parent = nullptr);

  void setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout);
  CollectionViewLayout& collectionViewLayout() const { return *layout_; }

  // Neither is owned; clear them before they go away.
  void setDataSource(CollectionViewDataSource* dataSource) { dataSource_ = dataSource; }
  CollectionViewDataSource* dataSource() const { return dataSource_; }
  void setDelegate(CollectionViewDelegate* delegate);
  CollectionViewDelegate* delegate() const { return delegate_; }

  void registerCell(const QString& identifier, ReusePool::Factory factory);
  template <class Cell>
  void registerCellClass(const QString& identifier) {
    registerCell(identifier, [] { return new Cell(); });
  }
  void registerSupplementaryView(ElementKind kind, const QString& identifier, ReusePool::Factory factory);
  template <class View>
  void registerSupplementaryViewClass(ElementKind kind, const QString& identifier) {
    registerSupplementaryView(kind, identifier, [] { return new View(); });
  }
  // A view waiting for reuse, else a new one; none for an unknown identifier.
  ListCell* dequeueReusableCell(const QString& identifier, const IndexPath& indexPath);
  ReusableView* dequeueReusableSupplementaryView(ElementKind kind, const QString& identifier,
                                                 const IndexPath& indexPath);

  // Asks the data source afresh, lays out again and redraws what is in sight.
  // Main thread only: a call from another thread stops the program.
  void reloadData();

  int numberOfSections() const { return static_cast<int>(itemCounts_.size()); }
  int numberOfItemsInSection(int section) const;

  // Shown elements only.
  ListCell* cellForItemAtIndexPath(const IndexPath& indexPath) const;
  std::vector<IndexPath> indexPathsForVisibleItems() const;
  std::optional<IndexPath> indexPathForCell(const QWidget* cell) const;
  QWidget* supplementaryView(ElementKind kind, const IndexPath& indexPath) const;

 protected:
  void layoutContent() override;

 private:
  void prepareLayout();
  QWidget* makeElement(const ElementKey& key);

 private slots:
  // A shown cell was tapped: tell the delegate its item.
  void cellTapped();

 private:
  std::shared_ptr<CollectionViewLayout> layout_;
  CollectionViewDataSource* dataSource_ = nullptr;
  CollectionViewDelegate* delegate_ = nullptr;
  ReusePool pool_;
  ShownElements shown_;
  std::vector<int> itemCounts_;
  int preparedWidth_ = -1;
};

}  // namespace platform::ui
