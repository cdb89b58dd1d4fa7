/*
 * Measures the scroll and layout cost of the platform list views. ManyRows is the data source of
 * TableView and CollectionView and the size delegate of WaterfallLayout. showFilled sizes a list
 * to 375 by 667, registers LabelCell under "cell" and loads every row. Each timed iteration then
 * either moves the content offset one step or reruns the waterfall layout's prepare. Every
 * benchmark runs at two data sizes.
 */
#include "platform/ui/CollectionView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/WaterfallLayout.h"

#include <QLabel>

#include <benchmark/benchmark.h>

namespace {

using namespace platform::ui;

// The cellFor methods cast dequeued cells to this type, which holds only because showFilled
// registers LabelCell under "cell".
class LabelCell : public ListCell {
 public:
  LabelCell() : label(new QLabel(this)) { label->setGeometry(12, 8, 200, 20); }
  QLabel* label;
};

// Many rows or items, each cell labelled with its index.
class ManyRows : public TableViewDataSource, public CollectionViewDataSource, public WaterfallLayoutDelegate {
 public:
  explicit ManyRows(int count) : count_(count) {}
  int numberOfRowsInSection(TableView&, int) override { return count_; }
  ListCell* cellForRowAtIndexPath(TableView& table, const IndexPath& indexPath) override {
    auto* cell = static_cast<LabelCell*>(table.dequeueReusableCell("cell"));
    cell->label->setText(QString::number(indexPath.row()));
    return cell;
  }
  int numberOfItemsInSection(CollectionView&, int) override { return count_; }
  ListCell* cellForItemAtIndexPath(CollectionView& view, const IndexPath& indexPath) override {
    auto* cell = static_cast<LabelCell*>(view.dequeueReusableCell("cell", indexPath));
    cell->label->setText(QString::number(indexPath.item));
    return cell;
  }
  QSizeF sizeForItemAtIndexPath(CollectionView&, const WaterfallLayout&,
                                const IndexPath& indexPath) override {
    // Heights cycle 219, 239, 259, 279, 299 with item % 5. Two 169-wide items plus three 12-point
    // gaps take 374 of the 375 points.
    return {169, 219.0 + (indexPath.item % 5) * 20};
  }

 private:
  int count_;
};

// Shows the list at phone size with every row or item in its data.
template <class List>
void showFilled(List& list, ManyRows& rows) {
  list.resize(375, 667);
  // `template` is needed because List is a dependent type.
  list.template registerCellClass<LabelCell>("cell");
  list.setDataSource(&rows);
  list.show();
  list.reloadData();
}

// One step of 7 points per iteration, back to the top at the end.
void scrollSteps(benchmark::State& state, ScrollView& list) {
  // Read once; the offset wraps without rereading it.
  const double end = list.maximumOffset().y();
  double y = 0;
  for (auto _ : state) {
    // With end 100: 7, 14, …, 98, then 105 is not below 100, so y goes back to 0.
    y = y + 7 < end ? y + 7 : 0;
    list.setContentOffset({0, y});
  }
}

void tableScrollStep(benchmark::State& state) {
  ManyRows rows(static_cast<int>(state.range(0)));
  TableView table;
  showFilled(table, rows);
  scrollSteps(state, table);
}
BENCHMARK(tableScrollStep)->Arg(100)->Arg(10000);

void waterfallScrollStep(benchmark::State& state) {
  ManyRows items(static_cast<int>(state.range(0)));
  auto layout = std::make_shared<WaterfallLayout>();
  layout->columnSpacing = 12;
  layout->itemSpacing = 12;
  layout->sectionInset = {12, 12, 12, 12};
  layout->setDelegate(&items);
  CollectionView view(layout);
  showFilled(view, items);
  scrollSteps(state, view);
}
BENCHMARK(waterfallScrollStep)->Arg(100)->Arg(2000);

void waterfallPrepare(benchmark::State& state) {
  ManyRows items(static_cast<int>(state.range(0)));
  auto layout = std::make_shared<WaterfallLayout>();
  layout->setDelegate(&items);
  CollectionView view(layout);
  showFilled(view, items);
  // Only the layout pass is timed; the view and data are set up once.
  for (auto _ : state) layout->prepare(view);
}
BENCHMARK(waterfallPrepare)->Arg(20)->Arg(2000);

}  // namespace
