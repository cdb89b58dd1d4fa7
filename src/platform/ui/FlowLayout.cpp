/*
 * prepare() walks the sections top to bottom and records one header frame and one frame per cell.
 * It asks the delegate for each value, or a default delegate that returns the layout's own fields.
 */
#include "platform/ui/FlowLayout.h"

#include "platform/ui/CollectionView.h"

#include <algorithm>

namespace platform::ui {

QSizeF FlowLayoutDelegate::sizeForItemAtIndexPath(CollectionView&, const FlowLayout& layout,
                                                  const IndexPath&) {
  return layout.itemSize;
}

EdgeInsets FlowLayoutDelegate::insetForSectionAtIndex(CollectionView&, const FlowLayout& layout, int) {
  return layout.sectionInset;
}

double FlowLayoutDelegate::minimumLineSpacingForSectionAtIndex(CollectionView&, const FlowLayout& layout,
                                                               int) {
  return layout.minimumLineSpacing;
}

double FlowLayoutDelegate::minimumInteritemSpacingForSectionAtIndex(CollectionView&, const FlowLayout& layout,
                                                                    int) {
  return layout.minimumInteritemSpacing;
}

double FlowLayoutDelegate::heightForHeaderInSection(CollectionView&, const FlowLayout& layout, int) {
  return layout.headerHeight;
}

void FlowLayout::prepare(CollectionView& view) {
  FlowLayoutDelegate defaults;
  // The default delegate only lives for this call, so prepare() works with no delegate set.
  FlowLayoutDelegate& ask = delegate_ != nullptr ? *delegate_ : defaults;
  const double width = view.viewport()->width();
  clearElements();
  double y = 0;
  for (int section = 0; section < view.numberOfSections(); ++section) {
    const double header = ask.heightForHeaderInSection(view, *this, section);
    if (header > 0) addElement(ElementKind::SectionHeader, {section, 0}, {0, y, width, header});
    // A header height of zero or less adds no frame and no space.
    y += std::max(0.0, header);
    const EdgeInsets inset = ask.insetForSectionAtIndex(view, *this, section);
    const double lineSpacing = ask.minimumLineSpacingForSectionAtIndex(view, *this, section);
    const double itemSpacing = ask.minimumInteritemSpacingForSectionAtIndex(view, *this, section);
    const int items = view.numberOfItemsInSection(section);
    y += inset.top;
    double x = inset.left;
    double lineHeight = 0;
    for (int item = 0; item < items; ++item) {
      const QSizeF size = ask.sizeForItemAtIndexPath(view, *this, {section, item});
      // The first item of a row is always placed, even when it is wider than the room. With width
      // 320, insets of 10, items 100 wide and spacing 5, items start at x 10 and 115. The third
      // would end at 320, past 310, so it starts a new row.
      if (x > inset.left && x + size.width() > width - inset.right) {
        y += lineHeight + lineSpacing;
        x = inset.left;
        lineHeight = 0;
      }
      addElement(ElementKind::Cell, {section, item}, {QPointF(x, y), size});
      x += size.width() + itemSpacing;
      lineHeight = std::max(lineHeight, size.height());
    }
    // A section with no items still adds its top and bottom insets.
    y += lineHeight + inset.bottom;
  }
  setContentSize({width, y});
}

}  // namespace platform::ui
