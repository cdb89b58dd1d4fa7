/*
 * Keeps one widget for each visible list element in an ordered map from element key to a guarded
 * pointer. update brings the map in line with a wanted list. It first returns views no longer
 * wanted to the pool and drops views that were deleted elsewhere. It then creates missing views
 * through the caller's maker, moves them into the content widget and places them at rounded
 * frames. The lookups by key, by view and by kind all read the same map.
 */
#include "platform/ui/ShownElements.h"

#include <cmath>
#include <set>

namespace platform::ui {

QRect pixelRect(const QRectF& frame) {
  const int left = static_cast<int>(std::round(frame.left()));
  const int top = static_cast<int>(std::round(frame.top()));
  const int right = static_cast<int>(std::round(frame.left() + frame.width()));
  const int bottom = static_cast<int>(std::round(frame.top() + frame.height()));
  return {left, top, right - left, bottom - top};
}

void ShownElements::update(const std::vector<ElementFrame>& wanted, QWidget* content, const Maker& make,
                           ReusePool& pool) {
  std::set<ElementKey> wantedKeys;
  for (const auto& element : wanted) wantedKeys.insert(element.key);
  for (auto it = shown_.begin(); it != shown_.end();) {
    // A null QPointer means the widget was deleted elsewhere, so its entry is dropped without
    // going to the pool.
    if (wantedKeys.count(it->first) == 0 || it->second == nullptr) {
      if (it->second != nullptr) pool.enqueue(it->second);
      it = shown_.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& element : wanted) {
    // operator[] inserts an empty slot for a new key, which make then fills.
    QPointer<QWidget>& slot = shown_[element.key];
    if (slot == nullptr) slot = make(element.key);
    if (slot == nullptr) {
      // When make gives nothing, the empty slot is removed so that view() and keys() never report
      // it.
      shown_.erase(element.key);
      continue;
    }
    // Changing the parent hides a widget, which is why show() follows every placement.
    if (slot->parentWidget() != content) slot->setParent(content);
    slot->setGeometry(pixelRect(element.frame));
    slot->show();
  }
}

void ShownElements::clear(ReusePool& pool) {
  for (auto& [key, view] : shown_) {
    if (view != nullptr) pool.enqueue(view);
  }
  shown_.clear();
}

QWidget* ShownElements::view(const ElementKey& key) const {
  const auto found = shown_.find(key);
  return found == shown_.end() ? nullptr : found->second.data();
}

// Linear scan over every shown view.
std::optional<ElementKey> ShownElements::keyOf(const QWidget* view) const {
  for (const auto& [key, shown] : shown_) {
    if (shown == view) return key;
  }
  return std::nullopt;
}

std::vector<ElementKey> ShownElements::keys(ElementKind kind) const {
  std::vector<ElementKey> result;
  for (const auto& [key, view] : shown_) {
    if (key.kind == kind && view != nullptr) result.push_back(key);
  }
  return result;
}

}  // namespace platform::ui
