#pragma once

#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/ListTypes.h"

#include <QSizeF>

namespace platform::ui {

class WaterfallLayout;

// Per-section and per-item answers for a waterfall layout. The item size is
// required; the rest default to the layout's own settings.
class WaterfallLayoutDelegate {
 public:
  virtual ~WaterfallLayoutDelegate() = default;
  // The item's shape: it is drawn as wide as a column, its height scaled to
  // keep this size's proportions.
  virtual QSizeF sizeForItemAtIndexPath(CollectionView& view, const WaterfallLayout& layout,
                                        const IndexPath& indexPath) = 0;
  virtual double heightForHeaderInSection(CollectionView& view, const WaterfallLayout& layout, int section);
  virtual EdgeInsets insetForSectionAtIndex(CollectionView& view, const WaterfallLayout& layout, int section);
  virtual double columnSpacingForSectionAtIndex(CollectionView& view, const WaterfallLayout& layout,
                                                int section);
  virtual double itemSpacingForSectionAtIndex(CollectionView& view, const WaterfallLayout& layout,
                                              int section);
};

// Items in columns of equal width: each section starts below its header
// (full width) and the section's top inset, every item goes into the
// shortest column (the leftmost on a tie) or, in left-to-right placement,
// into the columns in turn, and the section ends below its longest column and
// bottom inset.
class WaterfallLayout : public CollectionViewLayout {
 public:
  enum class Placement { ShortestColumn, LeftToRight };

  void prepare(CollectionView& collectionView) override;

  // Not owned; without one no item has a size.
  void setDelegate(WaterfallLayoutDelegate* delegate) { delegate_ = delegate; }

  int columnCount = 2;
  double columnSpacing = 10;
  double itemSpacing = 10;
  EdgeInsets sectionInset;
  double headerHeight = 0;
  Placement placement = Placement::ShortestColumn;

  // floor((width - spacing between the columns) / columns).
  static double columnWidth(double availableWidth, int columns, double spacing);

 private:
  WaterfallLayoutDelegate* delegate_ = nullptr;
};

}  // namespace platform::ui
