#pragma once

#include <QWidget>

#include <cstddef>
#include <optional>

// Reading past the end of a list yields nothing instead of failing.
template <class Container>
auto safeObjectAtIndex(const Container& items, std::size_t index)
    -> std::optional<typename Container::value_type> {
  if (index >= static_cast<std::size_t>(items.size())) return std::nullopt;
  return items[static_cast<typename Container::size_type>(index)];
}

// Puts `child` into `parent`; a view is never made a child of itself or of
// one of its own descendants (which would tie the view tree into a loop).
inline bool safeAddSubview(QWidget* parent, QWidget* child) {
  if (parent == nullptr || child == nullptr) return false;
  for (const QWidget* ancestor = parent; ancestor != nullptr; ancestor = ancestor->parentWidget()) {
    if (ancestor == child) return false;
  }
  // Like a phone view, a child keeps being hidden only if it was hidden on purpose.
  const bool hiddenOnPurpose =
      child->testAttribute(Qt::WA_WState_Hidden) && child->testAttribute(Qt::WA_WState_ExplicitShowHide);
  child->setParent(parent);
  if (!hiddenOnPurpose) child->show();
  return true;
}
