/*
 * Tests TableView. Rows are given cells only while in sight, cells are reused through
 * dequeueReusableCell under a registered identifier, a table header and a top inset shift the
 * layout, section headers stick below the inset, a tap selects a row while a drag does not, and
 * separators are drawn under the rows. Rows acts as both data source and delegate with one row
 * height throughout. RowCell counts every cell it builds, so the tests can tell reuse from new
 * cells. One more test checks that HairlineView draws a partly covered line.
 */
#include "platform/ui/TableView.h"

#include "platform/ui/HairlineView.h"

#include "UiTestHelpers.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <set>

namespace platform::ui {
namespace {

// A cell that shows its row as text and counts how many were ever made.
class RowCell : public ListCell {
 public:
  // Shared by all instances and kept across tests, which is why SetUp resets it.
  static inline int made = 0;
  RowCell() : label(new QLabel(this)) {
    ++made;
    new QVBoxLayout(this);
    layout()->addWidget(label);
  }
  // Clears the old text so a reused cell shows nothing stale before cellForRowAtIndexPath sets its
  // new text.
  void prepareForReuse() override { label->clear(); }
  QLabel* label;
};

// Sections of rows of one height; optional section headers.
class Rows : public TableViewDataSource, public TableViewDelegate {
 public:
  std::vector<int> rowsPerSection = {100};
  double height = 50;
  double headerHeight = 0;
  std::map<int, QWidget*> headers;
  std::vector<IndexPath> selections;

  int numberOfSectionsInTableView(TableView&) override { return static_cast<int>(rowsPerSection.size()); }
  int numberOfRowsInSection(TableView&, int section) override { return rowsPerSection[section]; }
  ListCell* cellForRowAtIndexPath(TableView& table, const IndexPath& indexPath) override {
    // The cast holds because SetUp registers RowCell under "row".
    auto* cell = static_cast<RowCell*>(table.dequeueReusableCell("row"));
    cell->label->setText(QString("%1-%2").arg(indexPath.section).arg(indexPath.row()));
    return cell;
  }
  double heightForRowAtIndexPath(TableView&, const IndexPath&) override { return height; }
  double heightForHeaderInSection(TableView&, int) override { return headerHeight; }
  QWidget* viewForHeaderInSection(TableView&, int section) override {
    // A reference into the map, so each section's header is built once and the same widget is
    // returned after that.
    QWidget*& header = headers[section];
    if (header == nullptr) header = new QLabel(QString("header %1").arg(section));
    return header;
  }
  void didSelectRowAtIndexPath(TableView&, const IndexPath& indexPath) override {
    selections.push_back(indexPath);
  }
};

class TableViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RowCell::made = 0;
    host.resize(375, 667);
    table = new TableView(&host);
    table->setGeometry(host.rect());
    table->registerCellClass<RowCell>("row");
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    host.show();
  }

  // Widgets of shown cells, with the text each shows.
  std::set<QString> shownRows() {
    std::set<QString> texts;
    // Cells kept for reuse but hidden are skipped by the visibility check.
    for (auto* cell : table->contentView()->findChildren<RowCell*>()) {
      if (cell->isVisible()) texts.insert(cell->label->text());
    }
    return texts;
  }
  std::set<QString> expectedRows(int first, int last) {
    std::set<QString> texts;
    for (int row = first; row <= last; ++row) texts.insert(QString("0-%1").arg(row));
    return texts;
  }

  QWidget host;
  TableView* table = nullptr;
  Rows rows;
};

TEST_F(TableViewTest, OnlyRowsInSightHaveCells) {
  table->reloadData();
  // 100 rows of 50 points each.
  EXPECT_EQ(table->contentSize().height(), 5000);
  // 667 points show rows 0 to 13 (the last one in part).
  EXPECT_EQ(shownRows(), expectedRows(0, 13));
  // 667 / 50 = 13.34, so rows 0 to 13 are in sight, and one cell is built for each of those 14
  // rows.
  EXPECT_EQ(RowCell::made, 14);
  EXPECT_EQ(table->indexPathsForVisibleRows().size(), 14u);
}

TEST_F(TableViewTest, ScrollingReusesCellsInsteadOfMakingMore) {
  table->reloadData();
  // Steps of 37 points from 0 up to the maximum of 5000 - 667 = 4333.
  for (double y = 0; y <= table->maximumOffset().y(); y += 37) {
    table->setContentOffset({0, y});
  }
  // A shifted offset can cut into 15 rows: at 37 the view spans 37 to 704, which is rows 0 to 14.
  EXPECT_LE(RowCell::made, 15);
  table->setContentOffset({0, 1000});
  // At offset 1000 the view spans 1000 to 1667: rows 20 to 33.
  EXPECT_EQ(shownRows(), expectedRows(20, 33));
  const ListCell* cell = table->cellForRowAtIndexPath({0, 25});
  ASSERT_NE(cell, nullptr);
  // Row 25 starts at 25 × 50 = 1250 in the content.
  EXPECT_EQ(cell->geometry().top(), 25 * 50);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), nullptr);
  EXPECT_EQ(table->indexPathForCell(cell), (IndexPath{0, 25}));
}

TEST_F(TableViewTest, ReloadWithFewerRowsHidesTheRest) {
  table->reloadData();
  rows.rowsPerSection = {3};
  // Three rows reuse existing cells, so no new ones are built.
  table->reloadData();
  EXPECT_EQ(shownRows(), expectedRows(0, 2));
  EXPECT_EQ(RowCell::made, 14);
  rows.rowsPerSection = {0};
  table->reloadData();
  EXPECT_TRUE(shownRows().empty());
}

TEST_F(TableViewTest, TableHeaderViewPushesTheRowsDownAndFollowsItsHeight) {
  auto* header = new QLabel("player");
  // Given as 10 wide and 375 tall; the table sets the width to its own 375 and keeps the height.
  header->resize(10, 375);
  table->setTableHeaderView(header);
  table->reloadData();
  EXPECT_EQ(header->geometry(), QRect(0, 0, 375, 375));
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).top(), 375);
  // The 5000 points of rows plus the 375-point header.
  EXPECT_EQ(table->contentSize().height(), 5375);
  // Resizing the header alone moves the rows, with no reload.
  header->resize(375, 100);
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).top(), 100);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->geometry().top(), 100);
}

TEST_F(TableViewTest, SectionHeaderStaysBelowTheTopInsetWhileItsSectionPasses) {
  rows.rowsPerSection = {10, 30};
  rows.headerHeight = 44;
  table->setContentInset({64, 0, 0, 0});
  table->reloadData();
  // -64 is the top resting offset under the 64-point inset.
  table->setContentOffset({0, -64});
  EXPECT_EQ(table->headerViewForSection(0)->geometry().top(), 0);
  const double section1Top = table->rectForHeaderInSection(1).top();
  // Section 0 has a 44-point header and 10 rows of 50 points, so section 1's header starts at 544.
  EXPECT_EQ(section1Top, 44 + 500);

  struct Case {
    double offset;
    int section0Top;  // -1: not shown
    int section1Top;
  };
  const std::vector<Case> cases = {
      {100, 164, 544},             // section 0's header pinned 64 below the offset
      {480 - 64 + 0.0, 480, 544},  // it reaches the end of its section
      {500 - 64 + 0.0, 500, 544},  // and is pushed up by the next header
      {600, -1, 664},              // section 1's header pinned
  };
  // The pinned top is the offset plus 64: 100 gives 164, 416 gives 480, and 436 gives 500, where
  // section 0's header ends at 544, the top of section 1's header. At 600, section 1's header is
  // pinned at 664 and section 0's has gone.
  for (const auto& c : cases) {
    table->setContentOffset({0, c.offset});
    QWidget* first = table->headerViewForSection(0);
    if (c.section0Top < 0) {
      EXPECT_TRUE(first == nullptr || !first->isVisible()) << c.offset;
    } else {
      ASSERT_NE(first, nullptr) << c.offset;
      EXPECT_EQ(first->geometry().top(), c.section0Top) << c.offset;
    }
    ASSERT_NE(table->headerViewForSection(1), nullptr) << c.offset;
    EXPECT_EQ(table->headerViewForSection(1)->geometry().top(), c.section1Top) << c.offset;
  }
  EXPECT_EQ(tunora::test::shownText(table->headerViewForSection(1)), "header 1");
}

TEST_F(TableViewTest, TappingARowSelectsItAndTellsTheDelegate) {
  table->reloadData();
  table->setContentOffset({0, 500});
  // The content point is 500 + 75 = 575, which falls in row 11, spanning 550 to 600.
  QTest::mouseClick(host.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 75));  // row 11
  ASSERT_EQ(rows.selections.size(), 1u);
  EXPECT_EQ(rows.selections[0], (IndexPath{0, 11}));
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 11}));
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 11})->isSelected());
  // Deselecting clears both the table's selected index path and the cell's selected state.
  table->deselectRowAtIndexPath({0, 11}, true);
  EXPECT_FALSE(table->indexPathForSelectedRow().has_value());
  EXPECT_FALSE(table->cellForRowAtIndexPath({0, 11})->isSelected());
}

TEST_F(TableViewTest, DraggingOverRowsSelectsNone) {
  table->reloadData();
  // The drag scrolls the table and selects no row on the way.
  tunora::test::drag(table, {100, 500}, {100, 200}, 20, 60);
  EXPECT_TRUE(rows.selections.empty());
  EXPECT_GT(table->contentOffset().y(), 0);
}

TEST_F(TableViewTest, SingleLineSeparatorsRunUnderEveryRowAndNowhereElse) {
  rows.rowsPerSection = {3};
  table->reloadData();
  for (const IndexPath& row : table->indexPathsForVisibleRows()) {
    const QWidget* separator = table->cellForRowAtIndexPath(row)->separatorView();
    // With the default style each cell either has no separator or has it hidden.
    EXPECT_TRUE(separator == nullptr || separator->isHidden()) << "none by default";
  }
  table->setSeparatorStyle(TableView::SeparatorStyle::SingleLine);
  // Reloading applies the new style to the same three rows.
  rows.rowsPerSection = {3};
  table->reloadData();
  ASSERT_EQ(table->indexPathsForVisibleRows().size(), 3u);
  for (const IndexPath& row : table->indexPathsForVisibleRows()) {
    ListCell* cell = table->cellForRowAtIndexPath(row);
    const QWidget* separator = cell->separatorView();
    ASSERT_NE(separator, nullptr);
    EXPECT_TRUE(separator->isVisible());
    // Inset 15 from the left, on the last pixel row of the 50-point cell, and running to the right
    // edge: 375 - 15 = 360 wide.
    EXPECT_EQ(separator->geometry(), QRect(15, 49, 375 - 15, 1)) << "along the bottom, inset";
  }
  // A line under each row, and none below the last row.
  const QImage shown = host.grab().toImage();
  // The middle of row 0, away from any line, gives the background colour.
  const QColor blank = shown.pixelColor(200, 25);
  // 49, 99 and 149 are the last pixel rows of rows 0, 1 and 2.
  for (const int y : {49, 99, 149}) EXPECT_NE(shown.pixelColor(200, y), blank) << y;
  // 48 lies just above the first line, and 199 and 400 lie below the last row, which ends at 150.
  for (const int y : {48, 199, 400}) EXPECT_EQ(shown.pixelColor(200, y), blank) << y;
}

TEST(HairlineViewTest, DrawsHalfAPointAlongItsLongSide) {
  struct Case {
    QSize size;
    QPoint onLine;
  };
  // A horizontal 20 x 1 line and a vertical 1 x 20 line, each sampled at its middle.
  for (const Case& c : {Case{{20, 1}, {10, 0}}, Case{{1, 20}, {0, 10}}}) {
    QWidget host;
    host.resize(c.size);
    host.setAutoFillBackground(true);
    host.setPalette(QPalette(Qt::white));
    auto* line = new HairlineView(Qt::black, &host);
    line->setGeometry(host.rect());
    const QColor drawn = host.grab().toImage().pixelColor(c.onLine);
    // Half a pixel of black over white on a screen of one pixel per point.
    EXPECT_GT(drawn.red(), 64) << c.size.width() << "x" << c.size.height();
    EXPECT_LT(drawn.red(), 192) << c.size.width() << "x" << c.size.height();
  }
}

TEST_F(TableViewTest, UnknownCellIdentifierGivesNoCell) {
  // An identifier never registered gives a null cell.
  EXPECT_EQ(table->dequeueReusableCell("missing"), nullptr);
}

}  // namespace
}  // namespace platform::ui
