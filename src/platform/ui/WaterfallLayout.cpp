/*
 * Places a collection view's items across the viewport's width, one section below another. Section
 * settings come from the delegate, or else from the layout's own fields. Each item is a column
 * wide with a height scaled from the delegate's size. It sits at its column's current bottom and
 * pushes that column down by its height plus the item spacing. The content height is where the
 * last section ends.
 */
#include "platform/ui/WaterfallLayout.h"

#include "platform/ui/CollectionView.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform::ui {

// The default answers hand back the layout's own fields.
double WaterfallLayoutDelegate::heightForHeaderInSection(CollectionView&, const WaterfallLayout& layout,
                                                         int) {
  return layout.headerHeight;
}

EdgeInsets WaterfallLayoutDelegate::insetForSectionAtIndex(CollectionView&, const WaterfallLayout& layout,
                                                           int) {
  return layout.sectionInset;
}

double WaterfallLayoutDelegate::columnSpacingForSectionAtIndex(CollectionView&, const WaterfallLayout& layout,
                                                               int) {
  return layout.columnSpacing;
}

double WaterfallLayoutDelegate::itemSpacingForSectionAtIndex(CollectionView&, const WaterfallLayout& layout,
                                                             int) {
  return layout.itemSpacing;
}

double WaterfallLayout::columnWidth(double availableWidth, int columns, double spacing) {
  if (columns <= 0) return 0;
  // Width 330, three columns and spacing 10 give (330 - 20) / 3 = 103.33, floored to 103; zero or
  // negative columns give 0, and a negative width is clamped to 0.
  return std::max(0.0, std::floor((availableWidth - (columns - 1) * spacing) / columns));
}

void WaterfallLayout::prepare(CollectionView& view) {
  clearElements();
  const double width = view.viewport()->width();
  // A column count below 1 is treated as a single column.
  const int columns = std::max(1, columnCount);
  double top = 0;
  for (int section = 0; section < view.numberOfSections(); ++section) {
    const double header =
        delegate_ ? delegate_->heightForHeaderInSection(view, *this, section) : headerHeight;
    const EdgeInsets inset =
        delegate_ ? delegate_->insetForSectionAtIndex(view, *this, section) : sectionInset;
    const double gap =
        delegate_ ? delegate_->columnSpacingForSectionAtIndex(view, *this, section) : columnSpacing;
    const double spacing =
        delegate_ ? delegate_->itemSpacingForSectionAtIndex(view, *this, section) : itemSpacing;
    if (header > 0) {
      // A header spans the full viewport width, ignoring the section's insets.
      addElement(ElementKind::SectionHeader, {section, 0}, {0, top, width, header});
      top += header;
    }
    top += inset.top;
    const double itemWidth = columnWidth(width - inset.left - inset.right, columns, gap);
    std::vector<double> columnBottoms(static_cast<std::size_t>(columns), top);
    const int items = view.numberOfItemsInSection(section);
    for (int item = 0; item < items; ++item) {
      const auto column =
          placement == Placement::LeftToRight
              ? static_cast<std::size_t>(item % columns)
              : static_cast<std::size_t>(std::min_element(columnBottoms.begin(), columnBottoms.end()) -
                                         columnBottoms.begin());
      const QSizeF shape =
          delegate_ ? delegate_->sizeForItemAtIndexPath(view, *this, {section, item}) : QSizeF();
      // A size of 200×300 at width 103 gives floor(300 × 103 / 200) = 154; with no delegate, or a
      // size that is not positive, the item gets height 0.
      const double height = shape.width() > 0 && shape.height() > 0
                                ? std::floor(shape.height() * itemWidth / shape.width())
                                : 0;
      const double x = inset.left + (itemWidth + gap) * static_cast<double>(column);
      addElement(ElementKind::Cell, {section, item}, {x, columnBottoms[column], itemWidth, height});
      columnBottoms[column] += height + spacing;
    }
    const double longest = *std::max_element(columnBottoms.begin(), columnBottoms.end());
    // The spacing added below the longest column's last item is taken back; an empty section adds
    // only its header and insets.
    top = longest - (items > 0 ? spacing : 0) + inset.bottom;
  }
  setContentSize({width, top});
}

}  // namespace platform::ui
