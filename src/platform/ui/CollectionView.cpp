/*
 * Shows data-source items through a layout and keeps widgets only for the elements in sight.
 * reloadData stores the section and item counts, and prepareLayout has the layout work out
 * positions and the content size. layoutContent asks the layout for the elements in the visible
 * rectangle, and ShownElements builds the missing ones through makeElement and returns those left
 * over to the pool. Cells and supplementary views share one ReusePool, the latter under names that
 * carry their kind. Taps come back through cellTapped, which finds the sender's index path for the
 * delegate.
 */
#include "platform/ui/CollectionView.h"

#include "platform/Dispatch.h"

#include "platform/ui/FlowLayout.h"

#include <algorithm>

namespace platform::ui {

namespace {
// Supplementary views share the pool with cells under their own names.
QString supplementaryIdentifier(ElementKind kind, const QString& identifier) {
  // Kind and identifier together keep a header and a cell with the same identifier, or two kinds
  // sharing one, in separate queues.
  return QString("supplementary/%1/%2").arg(static_cast<int>(kind)).arg(identifier);
}
}  // namespace

CollectionView::CollectionView(std::shared_ptr<CollectionViewLayout> layout, QWidget* parent)
    : ScrollView(parent), layout_(layout ? std::move(layout) : std::make_shared<FlowLayout>()) {
  setObjectName("collectionView");
}

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout) {
  if (!layout) return;
  layout_ = std::move(layout);
  // Shown elements are given back first, since their places belong to the old layout.
  shown_.clear(pool_);
  prepareLayout();
  layoutContent();
}

void CollectionView::setDelegate(CollectionViewDelegate* delegate) {
  delegate_ = delegate;
  // The same object also receives the scroll callbacks.
  setScrollDelegate(delegate);
}

void CollectionView::registerCell(const QString& identifier, ReusePool::Factory factory) {
  pool_.registerFactory(identifier, std::move(factory));
}

void CollectionView::registerSupplementaryView(ElementKind kind, const QString& identifier,
                                               ReusePool::Factory factory) {
  pool_.registerFactory(supplementaryIdentifier(kind, identifier), std::move(factory));
}

ListCell* CollectionView::dequeueReusableCell(const QString& identifier, const IndexPath&) {
  // The cast gives null when the factory under that identifier makes something other than a
  // ListCell.
  return qobject_cast<ListCell*>(pool_.dequeue(identifier, contentView()));
}

ReusableView* CollectionView::dequeueReusableSupplementaryView(ElementKind kind, const QString& identifier,
                                                               const IndexPath&) {
  return pool_.dequeue(supplementaryIdentifier(kind, identifier), contentView());
}

void CollectionView::reloadData() {
  requireMainThread("CollectionView::reloadData");
  shown_.clear(pool_);
  itemCounts_.clear();
  if (dataSource_ != nullptr) {
    // Negative counts count as zero; without a data source there are no sections at all.
    const int sections = std::max(0, dataSource_->numberOfSectionsInCollectionView(*this));
    for (int s = 0; s < sections; ++s)
      itemCounts_.push_back(std::max(0, dataSource_->numberOfItemsInSection(*this, s)));
  }
  prepareLayout();
  layoutContent();
}

int CollectionView::numberOfItemsInSection(int section) const {
  if (section < 0 || section >= numberOfSections()) return 0;
  return itemCounts_[static_cast<std::size_t>(section)];
}

void CollectionView::prepareLayout() {
  // The width is recorded so that layoutContent can tell when the positions have gone stale.
  preparedWidth_ = viewport()->width();
  layout_->prepare(*this);
  setContentSize(layout_->contentSize());
}

void CollectionView::layoutContent() {
  // A width change, such as after a resize, invalidates the positions, so the layout is prepared
  // again before it is asked.
  if (viewport()->width() != preparedWidth_) prepareLayout();
  // The visible rectangle in content coordinates: the offset plus the viewport's size.
  const QRectF sight(contentOffset(), QSizeF(viewport()->size()));
  shown_.update(
      layout_->elementsInRect(sight), contentView(),
      [this](const ElementKey& key) { return makeElement(key); }, pool_);
}

QWidget* CollectionView::makeElement(const ElementKey& key) {
  if (dataSource_ == nullptr) return nullptr;
  if (key.kind != ElementKind::Cell)
    return dataSource_->viewForSupplementaryElement(*this, key.kind, key.indexPath);
  ListCell* cell = dataSource_->cellForItemAtIndexPath(*this, key.indexPath);
  // A reused cell comes back through this path again; UniqueConnection stops each reuse from
  // adding another connection and firing the delegate more than once per tap.
  if (cell != nullptr)
    connect(cell, &ListCell::tapped, this, &CollectionView::cellTapped, Qt::UniqueConnection);
  return cell;
}

void CollectionView::cellTapped() {
  // A cell no longer shown has no key, so its tap is dropped.
  const auto indexPath = indexPathForCell(qobject_cast<QWidget*>(sender()));
  if (indexPath && delegate_ != nullptr) delegate_->didSelectItemAtIndexPath(*this, *indexPath);
}

ListCell* CollectionView::cellForItemAtIndexPath(const IndexPath& indexPath) const {
  return qobject_cast<ListCell*>(shown_.view({ElementKind::Cell, indexPath}));
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const {
  std::vector<IndexPath> items;
  for (const ElementKey& key : shown_.keys(ElementKind::Cell)) items.push_back(key.indexPath);
  return items;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const QWidget* cell) const {
  const auto key = shown_.keyOf(cell);
  // Supplementary views give no index path here.
  if (!key || key->kind != ElementKind::Cell) return std::nullopt;
  return key->indexPath;
}

QWidget* CollectionView::supplementaryView(ElementKind kind, const IndexPath& indexPath) const {
  return shown_.view({kind, indexPath});
}

}  // namespace platform::ui
