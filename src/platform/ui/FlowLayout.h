#pragma once

#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/ListTypes.h"

#include <QSizeF>

namespace platform::ui {

class FlowLayout;

// Per-section and per-item answers for a flow layout; each defaults to the
// layout's own setting.
class FlowLayoutDelegate {
 public:
  virtual ~FlowLayoutDelegate() = default;
  virtual QSizeF sizeForItemAtIndexPath(CollectionView& view, const FlowLayout& layout,
                                        const IndexPath& indexPath);
  virtual EdgeInsets insetForSectionAtIndex(CollectionView& view, const FlowLayout& layout, int section);
  virtual double minimumLineSpacingForSectionAtIndex(CollectionView& view, const FlowLayout& layout,
                                                     int section);
  virtual double minimumInteritemSpacingForSectionAtIndex(CollectionView& view, const FlowLayout& layout,
                                                          int section);
  virtual double heightForHeaderInSection(CollectionView& view, const FlowLayout& layout, int section);
};

// Items in rows, left to right, a row wrapping when the next item would pass
// the right inset; each row as high as its highest item. Section headers
// span the width above their section.
class FlowLayout : public CollectionViewLayout {
 public:
  void prepare(CollectionView& collectionView) override;

  // Not owned.
  void setDelegate(FlowLayoutDelegate* delegate) { delegate_ = delegate; }

  QSizeF itemSize = QSizeF(50, 50);
  double minimumLineSpacing = 0;
  double minimumInteritemSpacing = 0;
  EdgeInsets sectionInset;
  double headerHeight = 0;

 private:
  FlowLayoutDelegate* delegate_ = nullptr;
};

}  // namespace platform::ui
