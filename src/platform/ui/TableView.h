#pragma once

#include "platform/ui/ReusableView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ShownElements.h"

#include <QPointer>

#include <optional>
#include <vector>

namespace platform::ui {

class TableView;

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual int numberOfSectionsInTableView(TableView& /*tableView*/) { return 1; }
  virtual int numberOfRowsInSection(TableView& tableView, int section) = 0;
  // Return a cell from dequeueReusableCell(), filled for the row.
  virtual ListCell* cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) = 0;
};

class TableViewDelegate : public ScrollViewDelegate {
 public:
  // Defaults to the table's rowHeight().
  virtual double heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath);
  // A section header shows when its height is above 0.
  virtual double heightForHeaderInSection(TableView& /*tableView*/, int /*section*/) { return 0; }
  // The table shows the view but does not own it beyond its own life: a view
  // given here becomes a child of the table and is hidden when it scrolls away.
  virtual QWidget* viewForHeaderInSection(TableView& /*tableView*/, int /*section*/) { return nullptr; }
  virtual void didSelectRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {}
};

// A vertical list of rows in sections, under an optional table header view.
// Only the rows in sight have cell widgets; a row that scrolls away gives its
// cell back for reuse. Section headers stay at the top of the view (below
// the top inset) while their section passes under them.
class TableView : public ScrollView {
  Q_OBJECT
 public:
  explicit TableView(QWidget* parent = nullptr);

  // Neither is owned; clear them before they go away.
  void setDataSource(TableViewDataSource* dataSource) { dataSource_ = dataSource; }
  TableViewDataSource* dataSource() const { return dataSource_; }
  void setDelegate(TableViewDelegate* delegate);
  TableViewDelegate* delegate() const { return delegate_; }

  void registerCell(const QString& identifier, ReusePool::Factory factory);
  template <class Cell>
  void registerCellClass(const QString& identifier) {
    registerCell(identifier, [] { return new Cell(); });
  }
  // A cell waiting for reuse, else a new one; none for an unknown identifier.
  ListCell* dequeueReusableCell(const QString& identifier);

  // Asks the data source and delegate afresh and redraws the visible rows.
  // Main thread only: a call from another thread stops the program.
  void reloadData();

  // A view above the first section, as wide as the table (takes ownership;
  // its height is its own and may change).
  void setTableHeaderView(QWidget* view);
  QWidget* tableHeaderView() const { return headerView_; }

  enum class SeparatorStyle { None, SingleLine };
  // SingleLine draws a hairline under every row (none below the last rows).
  SeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(SeparatorStyle style);

  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height) { rowHeight_ = height; }

  int numberOfSections() const { return static_cast<int>(sections_.size()); }
  int numberOfRowsInSection(int section) const;
  QRectF rectForRowAtIndexPath(const IndexPath& indexPath) const;
  // Where the header lies in the content, not counting its staying on top.
  QRectF rectForHeaderInSection(int section) const;

  // Shown rows only.
  ListCell* cellForRowAtIndexPath(const IndexPath& indexPath) const;
  std::vector<IndexPath> indexPathsForVisibleRows() const;
  std::optional<IndexPath> indexPathForCell(const QWidget* cell) const;
  QWidget* headerViewForSection(int section) const;

  std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
  void selectRowAtIndexPath(const IndexPath& indexPath);
  void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);

 protected:
  void layoutContent() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Section {
    double top = 0;
    double headerHeight = 0;
    std::vector<double> rowHeights;
    std::vector<double> rowTops;
    double bottom = 0;
  };
  void placeSections();
  std::vector<ElementFrame> visibleElements() const;
  QWidget* makeElement(const ElementKey& key);

 private slots:
  // A shown cell was tapped: select its row.
  void cellTapped();

 private:
  TableViewDataSource* dataSource_ = nullptr;
  TableViewDelegate* delegate_ = nullptr;
  ReusePool pool_;
  ShownElements shown_;
  std::vector<Section> sections_;
  QPointer<QWidget> headerView_;
  double placedHeaderHeight_ = 0;
  double rowHeight_ = 44;
  SeparatorStyle separatorStyle_ = SeparatorStyle::None;
  std::optional<IndexPath> selected_;
};

}  // namespace platform::ui
