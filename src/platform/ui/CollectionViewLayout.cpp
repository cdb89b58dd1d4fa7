/*
 * Records the frames a layout's prepare() adds and answers lookups by a linear scan over them, in
 * the order they were added.
 */
#include "platform/ui/CollectionViewLayout.h"

namespace platform::ui {

std::vector<ElementFrame> CollectionViewLayout::elementsInRect(const QRectF& rect) const {
  std::vector<ElementFrame> found;
  for (const ElementFrame& element : elements_) {
    // Frames with no width or no height are never returned, even when they lie inside the rect.
    if (element.frame.width() > 0 && element.frame.height() > 0 && element.frame.intersects(rect)) {
      found.push_back(element);
    }
  }
  return found;
}

std::optional<QRectF> CollectionViewLayout::frameOf(const ElementKey& key) const {
  for (const ElementFrame& element : elements_) {
    if (element.key == key) return element.frame;
  }
  return std::nullopt;
}

void CollectionViewLayout::addElement(ElementKind kind, const IndexPath& indexPath, const QRectF& frame) {
  elements_.push_back({{kind, indexPath}, frame});
}

}  // namespace platform::ui
