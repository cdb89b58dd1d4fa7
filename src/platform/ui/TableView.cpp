/*
 * Lays out a sectioned list of rows in a scroll view and creates widgets only for what is visible.
 * reloadData gets counts from the data source and heights from the delegate. placeSections stacks
 * the table header, each section's header and its rows into top offsets and sets the content size.
 * layoutContent works out the visible frames and passes them to ShownElements, which reuses views
 * through pool_ and fills gaps with makeElement. The selection is stored as an index path apart
 * from the views, so cells made later pick it up, and cell taps return through cellTapped.
 */
#include "platform/ui/TableView.h"

#include "platform/Dispatch.h"

#include <QEvent>

#include <algorithm>

namespace platform::ui {

// The default row height is the table's rowHeight.
double TableViewDelegate::heightForRowAtIndexPath(TableView& tableView, const IndexPath&) {
  return tableView.rowHeight();
}

TableView::TableView(QWidget* parent) : ScrollView(parent) { setObjectName("tableView"); }

void TableView::setDelegate(TableViewDelegate* delegate) {
  delegate_ = delegate;
  setScrollDelegate(delegate);
}

void TableView::registerCell(const QString& identifier, ReusePool::Factory factory) {
  pool_.registerFactory(identifier, std::move(factory));
}

ListCell* TableView::dequeueReusableCell(const QString& identifier) {
  return qobject_cast<ListCell*>(pool_.dequeue(identifier, contentView()));
}

void TableView::reloadData() {
  requireMainThread("TableView::reloadData");
  // Shown views go back to the pool before the sections are rebuilt, because their index paths may
  // no longer mean the same rows.
  shown_.clear(pool_);
  sections_.clear();
  selected_.reset();
  if (dataSource_ != nullptr) {
    // Negative counts are treated as zero and negative heights as zero height.
    const int sectionCount = std::max(0, dataSource_->numberOfSectionsInTableView(*this));
    sections_.resize(static_cast<std::size_t>(sectionCount));
    for (int s = 0; s < sectionCount; ++s) {
      Section& section = sections_[static_cast<std::size_t>(s)];
      section.headerHeight =
          delegate_ != nullptr ? std::max(0.0, delegate_->heightForHeaderInSection(*this, s)) : 0;
      const int rows = std::max(0, dataSource_->numberOfRowsInSection(*this, s));
      for (int r = 0; r < rows; ++r) {
        // With no delegate, every row uses rowHeight_ and every section header has height 0.
        const double height =
            delegate_ != nullptr ? delegate_->heightForRowAtIndexPath(*this, {s, r}) : rowHeight_;
        section.rowHeights.push_back(std::max(0.0, height));
      }
    }
  }
  placeSections();
  layoutContent();
}

void TableView::placeSections() {
  // placedHeaderHeight_ records the header height used here, so eventFilter and layoutContent can
  // tell when it has changed.
  placedHeaderHeight_ = headerView_ != nullptr ? headerView_->height() : 0;
  double top = placedHeaderHeight_;
  for (Section& section : sections_) {
    // Take a table header of 50, a section header of 20 and two rows of 44. The section gets top
    // 50, row tops 70 and 114, bottom 158 and a content height of 158.
    section.top = top;
    top += section.headerHeight;
    section.rowTops.clear();
    for (double height : section.rowHeights) {
      section.rowTops.push_back(top);
      top += height;
    }
    section.bottom = top;
  }
  // Content width follows the viewport, and layoutContent places everything again when the two
  // differ.
  setContentSize({static_cast<double>(viewport()->width()), top});
}

void TableView::setTableHeaderView(QWidget* view) {
  if (headerView_ == view) return;
  delete headerView_.data();
  headerView_ = view;
  if (view != nullptr) {
    view->setParent(contentView());
    // The filter lets a change in the header's height move the sections.
    view->installEventFilter(this);
    view->move(0, 0);
    view->resize(viewport()->width(), view->height());
    view->show();
  }
  placeSections();
  layoutContent();
}

bool TableView::eventFilter(QObject* watched, QEvent* event) {
  // Only a change in height moves the sections, so the width-only resize that layoutContent makes
  // does not trigger a second layout.
  if (watched == headerView_ && event->type() == QEvent::Resize &&
      headerView_->height() != placedHeaderHeight_) {
    placeSections();
    layoutContent();
  }
  return ScrollView::eventFilter(watched, event);
}

void TableView::setSeparatorStyle(SeparatorStyle style) {
  if (separatorStyle_ == style) return;
  separatorStyle_ = style;
  // Only visible cells change here, and makeElement applies the style to cells made later.
  for (const ElementKey& key : shown_.keys(ElementKind::Cell)) {
    if (auto* cell = qobject_cast<ListCell*>(shown_.view(key)))
      cell->setSeparatorShown(style == SeparatorStyle::SingleLine);
  }
}

int TableView::numberOfRowsInSection(int section) const {
  if (section < 0 || section >= numberOfSections()) return 0;
  return static_cast<int>(sections_[static_cast<std::size_t>(section)].rowHeights.size());
}

QRectF TableView::rectForRowAtIndexPath(const IndexPath& indexPath) const {
  // An out-of-range section has 0 rows, so every row in it fails and an empty rect is returned.
  if (indexPath.row() < 0 || indexPath.row() >= numberOfRowsInSection(indexPath.section)) return {};
  const Section& section = sections_[static_cast<std::size_t>(indexPath.section)];
  const auto row = static_cast<std::size_t>(indexPath.row());
  return {0, section.rowTops[row], static_cast<double>(viewport()->width()), section.rowHeights[row]};
}

QRectF TableView::rectForHeaderInSection(int section) const {
  if (section < 0 || section >= numberOfSections()) return {};
  const Section& s = sections_[static_cast<std::size_t>(section)];
  return {0, s.top, static_cast<double>(viewport()->width()), s.headerHeight};
}

std::vector<ElementFrame> TableView::visibleElements() const {
  const double width = viewport()->width();
  const double top = contentOffset().y();
  const double bottom = top + viewport()->height();
  std::vector<ElementFrame> wanted;
  for (int s = 0; s < numberOfSections(); ++s) {
    const Section& section = sections_[static_cast<std::size_t>(s)];
    // Sections wholly outside [top, bottom) are skipped.
    if (section.bottom <= top || section.top >= bottom) continue;
    // Rows whose span meets [top, bottom).
    auto first = std::upper_bound(section.rowTops.begin(), section.rowTops.end(), top);
    // upper_bound finds the first row starting after top, and stepping back one includes the row
    // that began at or before top. With row tops 70, 114, 158 and top 120, it lands on 158 and
    // steps back to 114.
    if (first != section.rowTops.begin()) --first;
    for (auto it = first; it != section.rowTops.end() && *it < bottom; ++it) {
      const auto row = static_cast<std::size_t>(it - section.rowTops.begin());
      const double height = section.rowHeights[row];
      // Rows that end at or above top, and zero-height rows, get no view.
      if (*it + height <= top || height <= 0) continue;
      wanted.push_back({{ElementKind::Cell, {s, static_cast<int>(row)}}, {0, *it, width, height}});
    }
    if (section.headerHeight > 0) {
      // Headers stick at the visible top, kept between section.top and section.bottom minus the
      // header height, so the next section pushes them up. For a section spanning 50 to 300 with a
      // 20 header and zero inset, offset 100 gives y 100, while offset 290 gives y 280.
      const double pinned = contentOffset().y() + contentInset().top;
      const double y =
          std::clamp(pinned, section.top, std::max(section.top, section.bottom - section.headerHeight));
      if (y < bottom && y + section.headerHeight > top) {
        wanted.push_back({{ElementKind::SectionHeader, {s, 0}}, {0, y, width, section.headerHeight}});
      }
    }
  }
  return wanted;
}

QWidget* TableView::makeElement(const ElementKey& key) {
  if (key.kind == ElementKind::SectionHeader) {
    // Headers come only from the delegate. A null header leaves no view, and ShownElements drops
    // the slot.
    return delegate_ != nullptr ? delegate_->viewForHeaderInSection(*this, key.indexPath.section) : nullptr;
  }
  if (dataSource_ == nullptr) return nullptr;
  ListCell* cell = dataSource_->cellForRowAtIndexPath(*this, key.indexPath);
  if (cell != nullptr) {
    // Reused cells come back through here, so UniqueConnection stops them from being connected to
    // cellTapped again each time.
    connect(cell, &ListCell::tapped, this, &TableView::cellTapped, Qt::UniqueConnection);
    // The selection and separator are set again because a pooled cell may carry another row's
    // state.
    cell->setSelected(selected_ == key.indexPath);
    cell->setSeparatorShown(separatorStyle_ == SeparatorStyle::SingleLine);
  }
  return cell;
}

void TableView::layoutContent() {
  if (headerView_ != nullptr) {
    // Places the sections again if the header's height differs from the one last used.
    if (headerView_->height() != placedHeaderHeight_) placeSections();
    headerView_->resize(viewport()->width(), headerView_->height());
  }
  // A change in viewport width, such as on resize, places the sections again so rows and content
  // width follow it.
  if (contentSize().width() != viewport()->width()) placeSections();
  shown_.update(
      visibleElements(), contentView(), [this](const ElementKey& key) { return makeElement(key); }, pool_);
  // Raising the headers after the update keeps pinned headers above the cells that scroll under
  // them.
  for (const ElementKey& key : shown_.keys(ElementKind::SectionHeader)) shown_.view(key)->raise();
}

ListCell* TableView::cellForRowAtIndexPath(const IndexPath& indexPath) const {
  return qobject_cast<ListCell*>(shown_.view({ElementKind::Cell, indexPath}));
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
  std::vector<IndexPath> rows;
  for (const ElementKey& key : shown_.keys(ElementKind::Cell)) rows.push_back(key.indexPath);
  return rows;
}

std::optional<IndexPath> TableView::indexPathForCell(const QWidget* cell) const {
  const auto key = shown_.keyOf(cell);
  if (!key || key->kind != ElementKind::Cell) return std::nullopt;
  return key->indexPath;
}

QWidget* TableView::headerViewForSection(int section) const {
  return shown_.view({ElementKind::SectionHeader, {section, 0}});
}

void TableView::selectRowAtIndexPath(const IndexPath& indexPath) {
  // Only one row is selected at a time, so the old one is deselected first.
  if (selected_ && selected_ != indexPath) deselectRowAtIndexPath(*selected_, false);
  selected_ = indexPath;
  if (ListCell* cell = cellForRowAtIndexPath(indexPath)) cell->setSelected(true);
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool) {
  if (selected_ == indexPath) selected_.reset();
  if (ListCell* cell = cellForRowAtIndexPath(indexPath)) cell->setSelected(false);
}

void TableView::cellTapped() {
  // sender() is the cell that emitted tapped. A cell that is no longer shown has no index path and
  // is ignored.
  const auto indexPath = indexPathForCell(qobject_cast<QWidget*>(sender()));
  if (!indexPath) return;
  selectRowAtIndexPath(*indexPath);
  // The delegate hears of the tap only after the selection is applied.
  if (delegate_ != nullptr) delegate_->didSelectRowAtIndexPath(*this, *indexPath);
}

}  // namespace platform::ui
