/*
 * Tests CollectionView with WaterfallLayout and FlowLayout on a 375 x 667 host. Items acts as data
 * source, delegate and waterfall delegate at once. It answers counts and sizes from its shapes
 * table, falls back to the layout's own header height, inset and spacings where its per-section
 * vectors are short, dequeues by the registered identifiers, and records taps. The counting cell
 * and header classes tally how many instances the view builds, so tests can tell reuse from fresh
 * creation. Frames are read from the layout's frameOf, and shown cells are read from the view.
 */
#include "platform/ui/CollectionView.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/WaterfallLayout.h"

#include "UiTestHelpers.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace platform::ui {
namespace {

class CountedCell : public ListCell {
 public:
  // The counter is shared by every instance and outlives each test, so SetUp zeroes it.
  static inline int made = 0;
  CountedCell() { ++made; }
};

class CountedHeader : public ReusableView {
 public:
  static inline int made = 0;
  CountedHeader() { ++made; }
};

// Sections of items with given shapes, answering for a waterfall layout.
class Items : public CollectionViewDataSource, public CollectionViewDelegate, public WaterfallLayoutDelegate {
 public:
  std::vector<std::vector<QSizeF>> shapes;
  std::vector<double> headerHeights;
  std::vector<EdgeInsets> insets;
  std::vector<double> spacings;
  std::vector<IndexPath> selections;

  // There is one section per shapes entry, so an empty inner vector makes a section with a header
  // but no items.
  int numberOfSectionsInCollectionView(CollectionView&) override { return static_cast<int>(shapes.size()); }
  int numberOfItemsInSection(CollectionView&, int section) override {
    return static_cast<int>(shapes[section].size());
  }
  ListCell* cellForItemAtIndexPath(CollectionView& view, const IndexPath& indexPath) override {
    return view.dequeueReusableCell("cell", indexPath);
  }
  ReusableView* viewForSupplementaryElement(CollectionView& view, ElementKind kind,
                                            const IndexPath& indexPath) override {
    return view.dequeueReusableSupplementaryView(kind, "header", indexPath);
  }
  void didSelectItemAtIndexPath(CollectionView&, const IndexPath& indexPath) override {
    selections.push_back(indexPath);
  }
  QSizeF sizeForItemAtIndexPath(CollectionView&, const WaterfallLayout&,
                                const IndexPath& indexPath) override {
    return shapes[indexPath.section][indexPath.item];
  }
  double heightForHeaderInSection(CollectionView&, const WaterfallLayout& layout, int section) override {
    // A section without its own entry keeps the layout's value, so tests list only the sections
    // they care about.
    return section < static_cast<int>(headerHeights.size()) ? headerHeights[section] : layout.headerHeight;
  }
  EdgeInsets insetForSectionAtIndex(CollectionView&, const WaterfallLayout& layout, int section) override {
    return section < static_cast<int>(insets.size()) ? insets[section] : layout.sectionInset;
  }
  double columnSpacingForSectionAtIndex(CollectionView&, const WaterfallLayout& layout,
                                        int section) override {
    return section < static_cast<int>(spacings.size()) ? spacings[section] : layout.columnSpacing;
  }
  // The same per-section value serves as both column and item spacing.
  double itemSpacingForSectionAtIndex(CollectionView&, const WaterfallLayout& layout, int section) override {
    return section < static_cast<int>(spacings.size()) ? spacings[section] : layout.itemSpacing;
  }
};

class CollectionViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CountedCell::made = 0;
    CountedHeader::made = 0;
    host.resize(375, 667);
    layout = std::make_shared<WaterfallLayout>();
    layout->setDelegate(&items);
    view = new CollectionView(layout, &host);
    view->setGeometry(host.rect());
    view->registerCellClass<CountedCell>("cell");
    view->registerSupplementaryViewClass<CountedHeader>(ElementKind::SectionHeader, "header");
    view->setDataSource(&items);
    view->setDelegate(&items);
    host.show();
  }

  QRectF frame(int section, int item) const {
    // A missing frame becomes an empty rectangle, so the comparison fails rather than touching an
    // empty optional.
    return layout->frameOf({ElementKind::Cell, {section, item}}).value_or(QRectF());
  }

  QWidget host;
  std::shared_ptr<WaterfallLayout> layout;
  CollectionView* view = nullptr;
  Items items;
};

// Two columns of 169 x 219 items under a 250-point header section, as the
// song grids lay them out.
TEST_F(CollectionViewTest, TwoSectionGridPlacesItemsBelowTheHeader) {
  // Section 0 is an empty 250-high header; section 1 holds five items with 12-point insets and
  // 12-point spacing.
  items.shapes = {{}, std::vector<QSizeF>(5, QSizeF(169, 219))};
  items.headerHeights = {250, 0};
  items.insets = {{}, {12, 12, 12, 12}};
  items.spacings = {0, 12};
  view->reloadData();
  EXPECT_EQ(layout->frameOf({ElementKind::SectionHeader, {0, 0}}), QRectF(0, 0, 375, 250));
  // Column width is floor((375 - 12 - 12 - 12) / 2) = 169, and the second column starts at 12 +
  // 169 + 12 = 193. The first row starts at 250 + 12 = 262, and each later row is 219 + 12 lower.
  const std::vector<QRectF> expected = {{12, 262, 169, 219},
                                        {193, 262, 169, 219},
                                        {12, 493, 169, 219},
                                        {193, 493, 169, 219},
                                        {12, 724, 169, 219}};
  for (int item = 0; item < 5; ++item) EXPECT_EQ(frame(1, item), expected[item]) << item;
  // Content ends at the last row's bottom, 724 + 219, plus the 12-point bottom inset.
  EXPECT_EQ(view->contentSize(), QSizeF(375, 724 + 219 + 12));
}

struct PlacementCase {
  const char* name;
  WaterfallLayout::Placement placement;
  int columns;
  std::vector<double> heights;  // items as wide as a column
  std::vector<int> columnOfItem;
  std::vector<double> topOfItem;
  double contentHeight;
};

TEST_F(CollectionViewTest, ItemsGoIntoTheShortestColumnOrInTurn) {
  using P = WaterfallLayout::Placement;
  // 375 wide, no insets, spacing 10: column width floor((375 - 10) / 2) = 182,
  // floor((375 - 20) / 3) = 118.
  const std::vector<PlacementCase> cases = {
      {"shortest", P::ShortestColumn, 2, {100, 50, 30, 60}, {0, 1, 1, 1}, {0, 0, 60, 100}, 160},
      {"tie goes left", P::ShortestColumn, 2, {40, 40, 40}, {0, 1, 0}, {0, 0, 50}, 90},
      {"in turn", P::LeftToRight, 2, {100, 50, 30, 60}, {0, 1, 0, 1}, {0, 0, 110, 60}, 140},
      {"three columns", P::ShortestColumn, 3, {10, 20, 30, 40, 50}, {0, 1, 2, 0, 1}, {0, 0, 0, 20, 30}, 80},
      {"one item", P::ShortestColumn, 2, {70}, {0}, {0}, 70},
  };
  // In "shortest", 100 goes left and 50 goes right, so the right column reaches 60 with spacing.
  // 30 then goes right at 60 because 60 < 110, and 60 goes right again at 100, ending at 160. In
  // turn ignores heights: the third item goes left at 110, and content ends at 110 + 30 = 140.
  for (const auto& c : cases) {
    layout->placement = c.placement;
    layout->columnCount = c.columns;
    layout->columnSpacing = 10;
    layout->itemSpacing = 10;
    // Items are given exactly the column width, so their heights are kept as listed.
    const double width = WaterfallLayout::columnWidth(375, c.columns, 10);
    items.shapes = {{}};
    for (double height : c.heights) items.shapes[0].push_back(QSizeF(width, height));
    view->reloadData();
    for (std::size_t item = 0; item < c.heights.size(); ++item) {
      const QRectF f = frame(0, static_cast<int>(item));
      // With no insets, a column's left edge is its index times column width plus spacing.
      EXPECT_EQ(f.left(), c.columnOfItem[item] * (width + 10)) << c.name << " item " << item;
      EXPECT_EQ(f.top(), c.topOfItem[item]) << c.name << " item " << item;
      EXPECT_EQ(f.size(), QSizeF(width, c.heights[item])) << c.name << " item " << item;
    }
    EXPECT_EQ(view->contentSize().height(), c.contentHeight) << c.name;
  }
}

TEST_F(CollectionViewTest, ItemHeightKeepsTheShapeAtColumnWidth) {
  layout->columnSpacing = 10;
  // Shapes are scaled to the 182-point column width, keeping their aspect: 150 * 182 / 100 = 273.
  // A zero-width shape gives height 0, and a shape already 182 wide keeps its 91.
  items.shapes = {{QSizeF(100, 150), QSizeF(0, 80), QSizeF(182, 91)}};
  view->reloadData();
  EXPECT_EQ(frame(0, 0).size(), QSizeF(182, 273));
  EXPECT_EQ(frame(0, 1).height(), 0);
  EXPECT_EQ(frame(0, 2).height(), 91);
}

TEST_F(CollectionViewTest, OnlyItemsInSightHaveCellsAndScrollingReusesThem) {
  layout->columnSpacing = 12;
  layout->itemSpacing = 12;
  items.shapes = {std::vector<QSizeF>(60, QSizeF(100, 100))};  // 181 x 181 items, 193-point rows
  view->reloadData();
  // Rows 0 to 3 meet the first 667 points: 8 items.
  EXPECT_EQ(view->indexPathsForVisibleItems().size(), 8u);
  EXPECT_EQ(CountedCell::made, 8);
  for (double y = 0; y <= view->maximumOffset().y(); y += 50) view->setContentOffset({0, y});
  // Scrolling in 50-point steps can show at most five rows, ten cells, at once, so staying at ten
  // or fewer means cells leaving sight are reused.
  EXPECT_LE(CountedCell::made, 10);
  // Offset 1930 is row 10's top, so rows 10 to 13 (items 20 to 27) meet the 667-point view, since
  // row 14 starts at 2702.
  view->setContentOffset({0, 193 * 10});
  auto visible = view->indexPathsForVisibleItems();
  std::sort(visible.begin(), visible.end());
  ASSERT_EQ(visible.size(), 8u);
  EXPECT_EQ(visible.front(), (IndexPath{0, 20}));
  // Cell geometry stays in content coordinates and is not shifted by the offset.
  EXPECT_EQ(view->cellForItemAtIndexPath({0, 20})->geometry(), QRect(0, 1930, 181, 181));
  int shownCells = 0;
  // Cells out of sight stay as hidden children, so only the visible ones are counted.
  for (auto* cell : view->contentView()->findChildren<CountedCell*>())
    shownCells += cell->isVisible() ? 1 : 0;
  EXPECT_EQ(shownCells, 8);
}

TEST_F(CollectionViewTest, SectionHeaderIsDequeuedAndGivenBackWhenOutOfSight) {
  items.shapes = {{}, std::vector<QSizeF>(40, QSizeF(100, 100))};
  items.headerHeights = {300, 44};
  view->reloadData();
  // Section 0 has no items, so section 1's 44-high header follows the 300-high banner directly at
  // y 300.
  QWidget* banner = view->supplementaryView(ElementKind::SectionHeader, {0, 0});
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->geometry(), QRect(0, 0, 375, 300));
  EXPECT_EQ(view->supplementaryView(ElementKind::SectionHeader, {1, 0})->geometry(), QRect(0, 300, 375, 44));
  view->setContentOffset({0, 2000});
  EXPECT_FALSE(banner->isVisible());
  view->setContentOffset({0, 0});
  // Returning to the top reuses a given-back header, so only two were ever made.
  EXPECT_EQ(CountedHeader::made, 2);
}

TEST_F(CollectionViewTest, TappingAnItemTellsTheDelegate) {
  items.shapes = {std::vector<QSizeF>(6, QSizeF(100, 100))};
  view->reloadData();
  // The expected item 3 is the right column of the second row, where this window point lands.
  QTest::mouseClick(host.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 250));
  ASSERT_EQ(items.selections.size(), 1u);
  EXPECT_EQ(items.selections[0], (IndexPath{0, 3}));
}

struct FlowCase {
  const char* name;
  QSizeF itemSize;
  double lineSpacing;
  double itemSpacing;
  EdgeInsets inset;
  int items;
  std::vector<QPointF> origins;
  double contentHeight;
};

TEST(FlowLayoutTest, RowsWrapAtTheRightInset) {
  // In "spacings and insets", items start at left inset 20 and top inset 10 and step 100 + 10
  // across to 240. A fourth at 350 would pass 375 - 20, so it wraps to 10 + 40 + 5 = 55, and
  // content ends at 95 plus bottom inset 10. An item wider than the view gets a line to itself,
  // and no items leaves only the insets, 8 + 8.
  const std::vector<FlowCase> cases = {
      {"three a row", {120, 50}, 0, 0, {}, 4, {{0, 0}, {120, 0}, {240, 0}, {0, 50}}, 100},
      {"spacings and insets",
       {100, 40},
       5,
       10,
       {10, 20, 10, 20},
       4,
       {{20, 10}, {130, 10}, {240, 10}, {20, 55}},
       105},
      {"wider than the view", {400, 30}, 0, 0, {}, 2, {{0, 0}, {0, 30}}, 60},
      {"empty", {50, 50}, 0, 0, {8, 0, 8, 0}, 0, {}, 16},
  };
  QWidget host;
  host.resize(375, 667);
  host.show();
  for (const auto& c : cases) {
    // A fresh layout and view per case keep frames from one case out of the next.
    auto flow = std::make_shared<FlowLayout>();
    flow->itemSize = c.itemSize;
    flow->minimumLineSpacing = c.lineSpacing;
    flow->minimumInteritemSpacing = c.itemSpacing;
    flow->sectionInset = c.inset;
    Items items;
    items.shapes = {std::vector<QSizeF>(static_cast<std::size_t>(c.items), c.itemSize)};
    CollectionView view(flow, &host);
    view.setGeometry(host.rect());
    view.setDataSource(&items);
    view.show();
    view.reloadData();
    for (int item = 0; item < c.items; ++item) {
      EXPECT_EQ(flow->frameOf({ElementKind::Cell, {0, item}})->topLeft(), c.origins[item]) << c.name << item;
    }
    EXPECT_EQ(view.contentSize().height(), c.contentHeight) << c.name;
  }
}

}  // namespace
}  // namespace platform::ui
