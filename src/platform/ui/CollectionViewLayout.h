#pragma once

#include "platform/ui/ShownElements.h"

#include <QSizeF>

#include <optional>
#include <vector>

namespace platform::ui {

class CollectionView;

// Places a collection's cells and section headers. prepare() works out every
// frame from the collection's counts and the layout's own settings; the
// collection then asks for the frames in sight.
class CollectionViewLayout {
 public:
  virtual ~CollectionViewLayout() = default;

  virtual void prepare(CollectionView& collectionView) = 0;
  QSizeF contentSize() const { return contentSize_; }
  std::vector<ElementFrame> elementsInRect(const QRectF& rect) const;
  std::optional<QRectF> frameOf(const ElementKey& key) const;

 protected:
  // For prepare(): starts afresh, adds frames, sets the content size.
  void clearElements() { elements_.clear(); }
  void addElement(ElementKind kind, const IndexPath& indexPath, const QRectF& frame);
  void setContentSize(const QSizeF& size) { contentSize_ = size; }

 private:
  std::vector<ElementFrame> elements_;
  QSizeF contentSize_;
};

}  // namespace platform::ui
