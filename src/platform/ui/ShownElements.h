#pragma once

#include "platform/ui/ListTypes.h"
#include "platform/ui/ReusableView.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace platform::ui {

struct ElementKey {
  ElementKind kind = ElementKind::Cell;
  IndexPath indexPath;
  bool operator==(const ElementKey&) const = default;
  bool operator<(const ElementKey& other) const {
    return std::tie(kind, indexPath) < std::tie(other.kind, other.indexPath);
  }
};

struct ElementFrame {
  ElementKey key;
  QRectF frame;
};

// The views a table or collection shows right now, one per visible element.
class ShownElements {
 public:
  using Maker = std::function<QWidget*(const ElementKey&)>;

  // Shows exactly the `wanted` elements inside `content`: views already shown
  // for them move to their frames, `make` supplies the missing ones, and the
  // views of elements that went away return to `pool`.
  void update(const std::vector<ElementFrame>& wanted, QWidget* content, const Maker& make, ReusePool& pool);
  // Returns every view to `pool`.
  void clear(ReusePool& pool);

  QWidget* view(const ElementKey& key) const;
  std::optional<ElementKey> keyOf(const QWidget* view) const;
  std::vector<ElementKey> keys(ElementKind kind) const;

 private:
  std::map<ElementKey, QPointer<QWidget>> shown_;
};

// A frame in points as widget geometry.
QRect pixelRect(const QRectF& frame);

}  // namespace platform::ui
