#pragma once

#include <tuple>

namespace platform::ui {

// A row of a table or an item of a collection, within its section.
struct IndexPath {
  int section = 0;
  int item = 0;
  int row() const { return item; }
  bool operator==(const IndexPath&) const = default;
  bool operator<(const IndexPath& other) const {
    return std::tie(section, item) < std::tie(other.section, other.item);
  }
};

// Margins around content, in points.
struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  bool operator==(const EdgeInsets&) const = default;
};

// What a list element is: a cell, or a section's header.
enum class ElementKind { Cell, SectionHeader };

}  // namespace platform::ui
