/*
 * Tests the shared list screens, a table base and a collection base, each pushed onto a portrait
 * navigation stack inside a visible window. Test subclasses supply fixed row or item counts and a
 * model that counts loadData and loadMoreData calls, so tests can see when a screen asks for its
 * first page and when it asks for the next. Scroll tests set content offsets directly and read the
 * counters at once; a reload started from another thread is awaited with waitUntil. A
 * pull-to-refresh fixture calls the collection screen's drag callbacks and sets offsets to check
 * the circle indicator, the spinner and how often the refresh block runs.
 */
#include "UiTestHelpers.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Window.h"
#include "screens/QVBaseCollectionVC.h"
#include "screens/QVBaseTableVC.h"
#include "screens/QVPortraitNavigationController.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

using platform::ui::CollectionView;
using platform::ui::IndexPath;
using platform::ui::ListCell;
using platform::ui::TableView;

// Each override calls the base first and counts afterwards, so the base's own behaviour, including
// its loading flags, still runs.
class CountingListViewModel : public QVBaseListViewModel {
 public:
  void loadData() override {
    QVBaseListViewModel::loadData();
    ++loads;
  }
  void loadMoreData() override {
    QVBaseListViewModel::loadMoreData();
    ++moreLoads;
  }
  // Ready for the next page, as after an answer that was not the last.
  void pageArrived() {
    // Both flags must be cleared: the table asks for more only while it is neither loading nor at
    // the end, as the threshold test shows.
    setIsLoading(false);
    setIsEnd(false);
  }
  std::atomic<int> loads{0};
  std::atomic<int> moreLoads{0};
};

// A table of 100-point rows.
class RowsTableVC : public QVBaseTableVC {
 public:
  // The model is set in the constructor, so it is already in place when the view loads and calls
  // loadData.
  explicit RowsTableVC(int rowCount) : rows(rowCount) {
    setListViewModel(std::make_shared<CountingListViewModel>());
  }
  // Unchecked downcast; it holds only while the model installed by the constructor has not been
  // replaced.
  CountingListViewModel& model() const { return static_cast<CountingListViewModel&>(*listViewModel()); }

  int numberOfRowsInSection(TableView& /*tableView*/, int /*section*/) override { return rows; }
  ListCell* cellForRowAtIndexPath(TableView& table, const IndexPath& /*indexPath*/) override {
    // Dequeues by the "row" identifier, which registerCell must have registered first.
    return table.dequeueReusableCell("row");
  }
  double heightForRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) override {
    // Fixed 100-point rows make the content height predictable: 20 rows give 2000 points, which
    // the threshold test relies on.
    return 100;
  }
  void registerCell() override {
    tableView()->registerCellClass<ListCell>("row");
    // Counted so the memory-warning test can see registration run again for a rebuilt table.
    ++registrations;
  }

  // Read by numberOfRowsInSection on every reload, so changing it and then reloading changes the
  // table.
  std::atomic<int> rows;
  int registrations = 0;
};

// A grid of 50-point squares.
class SquaresCollectionVC : public QVBaseCollectionVC {
 public:
  explicit SquaresCollectionVC(int itemCount) : items(itemCount) {
    setListViewModel(std::make_shared<CountingListViewModel>());
  }
  CountingListViewModel& model() const { return static_cast<CountingListViewModel&>(*listViewModel()); }

  int numberOfItemsInSection(CollectionView& /*collectionView*/, int /*section*/) override { return items; }
  ListCell* cellForItemAtIndexPath(CollectionView& collection, const IndexPath& indexPath) override {
    // Unlike the table's, the collection's dequeue takes the index path.
    return collection.dequeueReusableCell("square", indexPath);
  }
  void registerCell() override { collectionView()->registerCellClass<ListCell>("square"); }

  int items;
};

// A window with a portrait stack, like the app's.
class ListScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    // A plain base screen sits at the bottom, so every pushed list screen has one beneath it and
    // another screen can be pushed over it.
    stack_ = new QVPortraitNavigationController(new QVBaseVC);
    window_.setRootScreen(stack_);
    // The window must be visible so pushed screens load their views and their lists report visible
    // rows.
    window_.makeKeyAndVisible();
  }
  template <class Screen>
  Screen* push(Screen* screen) {
    // Pushed without animation, so the screen's view is loaded and its first load has run by the
    // time push returns.
    stack_->pushScreen(screen, false);
    return screen;
  }

  platform::ui::Window window_;
  QVPortraitNavigationController* stack_ = nullptr;
};

TEST_F(ListScreenTest, TableLoadsOnceOnLoadFillsTheViewUnderTheBarsAndTintsTheBar) {
  auto* screen = push(new RowsTableVC(20));
  // Exactly one load, coming from the view loading.
  EXPECT_EQ(screen->model().loads, 1);
  TableView* table = screen->tableView();
  EXPECT_EQ(table->parentWidget(), screen->view());
  // The table fills the whole view; the 64-point top inset, not a shorter frame, keeps the content
  // below the bars.
  EXPECT_EQ(table->geometry(), screen->view()->rect());
  EXPECT_EQ(table->contentInset().top, 64);
  EXPECT_EQ(table->dataSource(), screen);
  // Showing a table screen must tint the stack's bar overlay to this colour.
  EXPECT_EQ(stack_->navigationBar()->backgroundOverlayColor(), QColor(0x1A, 0x1B, 0x1F));
}

TEST_F(ListScreenTest, TableAsksForTheNextPageOnlyStrictlyWithin80PointsOfTheEnd) {
  auto* screen = push(new RowsTableVC(20));
  CountingListViewModel& model = screen->model();
  // Clears the loading flag left by the first load, so paging can start.
  model.pageArrived();
  TableView* table = screen->tableView();
  table->reloadData();
  // 20 rows × 100 points = 2000 points of content, and the table is 667 high, so end is 1333, the
  // largest offset.
  const double end = table->contentSize().height() - table->height();  // 2000 - 667
  ASSERT_EQ(end, 2000 - 667);

  // The check is strict: at y = 1253, y + 80 equals 1333 and nothing loads; at 1253.5 it passes by
  // half a point and loads once.
  table->setContentOffset({0, end - 80});
  EXPECT_EQ(model.moreLoads, 0) << "y + 80 == H - h must not load";
  table->setContentOffset({0, end - 80 + 0.5});
  EXPECT_EQ(model.moreLoads, 1);
  // The request just made left isLoading set, so reaching the very end asks for nothing more.
  table->setContentOffset({0, end});
  EXPECT_EQ(model.moreLoads, 1) << "a page is loading";

  // Stands for an answer that was the last page: isEnd alone stops paging, even with loading over.
  model.setIsLoading(false);
  model.setIsEnd(true);
  table->setContentOffset({0, end - 10});
  EXPECT_EQ(model.moreLoads, 1) << "the last page came back empty";

  model.pageArrived();
  // The memory-warning flag blocks paging on its own, with loading and end both clear.
  model.setIsMemoryWarning(true);
  table->setContentOffset({0, end - 20});
  EXPECT_EQ(model.moreLoads, 1) << "no page after a memory warning";
}

TEST_F(ListScreenTest, TableShorterThanTheScreenAsksForMoreOnAnyScroll) {
  // Two rows give 200 points of content against a 667-point table, so H − h = −467; at y = −60, y
  // + 80 = 20 is past it and a load follows.
  auto* screen = push(new RowsTableVC(2));
  screen->model().pageArrived();
  screen->tableView()->reloadData();
  // The table starts at -64, below the bars; any move counts.
  screen->tableView()->setContentOffset({0, -60});
  EXPECT_EQ(screen->model().moreLoads, 1);
}

TEST_F(ListScreenTest, TableReloadsOnTheMainThreadWhenTheModelFinishesOnAWorker) {
  // Starts with no rows; rows is then raised to 3, and only a reload can show them.
  auto* screen = push(new RowsTableVC(0));
  screen->tableView()->reloadData();
  ASSERT_EQ(screen->tableView()->numberOfRowsInSection(0), 0);
  screen->rows = 3;
  // finishLoadingData is called off the main thread; the screen must move the reload onto the main
  // thread, so the new count shows up only after waiting.
  std::thread worker([&] { screen->model().baseListVC().finishLoadingData(); });
  worker.join();
  EXPECT_TRUE(tunora::test::waitUntil([&] { return screen->tableView()->numberOfRowsInSection(0) == 3; }));
}

TEST_F(ListScreenTest, TableIsDroppedOnAMemoryWarningOffScreenAndComesBackWhenShownAgain) {
  auto* screen = push(new RowsTableVC(10));
  // The QPointer turns null when the table is deleted, which is how the test sees that it was
  // dropped.
  QPointer<TableView> first = screen->tableView();

  // With the screen still on top, the warning keeps its table.
  window_.receiveMemoryWarning();
  EXPECT_EQ(screen->tableView(), first) << "a table in sight is kept";

  push(new QVBaseVC);
  // Once another screen covers it, the warning deletes the table.
  window_.receiveMemoryWarning();
  EXPECT_TRUE(first.isNull());

  // Popping shows the screen again: tableView() now returns a new table inside the view, visible
  // and holding rows, and registerCell has run a second time.
  stack_->popScreen(false);
  TableView* again = screen->tableView();
  EXPECT_EQ(again->parentWidget(), screen->view());
  EXPECT_TRUE(again->isVisible());
  EXPECT_EQ(screen->registrations, 2);
  EXPECT_FALSE(again->indexPathsForVisibleRows().empty());
}

TEST_F(ListScreenTest, CollectionWithoutRefreshBlockLoadsItsModelAndHasNoPullIndicator) {
  // No refreshBlock is set, so the screen loads through its model as usual.
  auto* screen = new SquaresCollectionVC(3);
  screen->setTitle("最新");
  push(screen);
  EXPECT_EQ(screen->model().loads, 1);
  // Without a refresh block no circle indicator is made.
  EXPECT_EQ(screen->loadingCircleView(), nullptr);
  screen->model().pageArrived();
  screen->collectionView()->setContentOffset({0, 5});
  // Three 50-point squares leave the content shorter than the view, so a 5-point scroll already
  // counts as near the end.
  EXPECT_EQ(screen->model().moreLoads, 1) << "short content asks for more on any scroll";
}

// A 40-item collection screen whose refresh block counts its runs; the block is set before the
// push, so it stands in for the model's first load.
class PullToRefreshTest : public ListScreenTest {
 protected:
  void SetUp() override {
    ListScreenTest::SetUp();
    screen_ = new SquaresCollectionVC(40);
    screen_->setTitle("热门歌曲");
    screen_->refreshBlock = [this] { ++refreshes_; };
    push(screen_);
    collection_ = screen_->collectionView();
  }
  // The list pulled down by `distance` points (negative: pushed up).
  void pullTo(double distance) {
    // Measured from the top inset: at rest the offset is −inset, so pullTo(0) puts the list
    // exactly at its resting top.
    collection_->setContentOffset({0, -collection_->contentInset().top - distance});
  }
  // Calls the scroll delegate callbacks directly, in place of a real touch.
  void beginDrag() { screen_->scrollViewWillBeginDragging(*collection_); }
  void endDrag() { screen_->scrollViewDidEndDragging(*collection_, false); }

  SquaresCollectionVC* screen_ = nullptr;
  CollectionView* collection_ = nullptr;
  int refreshes_ = 0;
};

TEST_F(PullToRefreshTest, TheFirstLoadRunsTheRefreshBlockUnderTheSpinner) {
  // The push in SetUp already ran the block once and never called loadData: with a refresh block,
  // the first load is the block.
  EXPECT_EQ(refreshes_, 1);
  EXPECT_EQ(screen_->model().loads, 0);
  ASSERT_NE(screen_->loadingView(), nullptr);
  EXPECT_TRUE(screen_->loadingView()->isAnimating());
  EXPECT_TRUE(screen_->loadingCircleView()->isHidden());

  // After finishing, the spinner keeps going for a while; the test then waits for it to stop.
  screen_->finishLoadingData();
  EXPECT_TRUE(screen_->loadingView()->isAnimating()) << "the spinner stays a second";
  EXPECT_TRUE(tunora::test::waitUntil([&] { return !screen_->loadingView()->isAnimating(); }));
}

TEST_F(PullToRefreshTest, CircleAndSpinnerSitJustLeftOfTheCentredTitle) {
  QWidget* title = screen_->navigationItem().titleView();
  const auto* circle = screen_->loadingCircleView();
  const auto* spinner = screen_->loadingView();
  ASSERT_EQ(circle->parentWidget(), title);
  ASSERT_EQ(spinner->parentWidget(), title);
  EXPECT_EQ(circle->size(), QSize(15, 15));
  EXPECT_EQ(spinner->size(), QSize(10, 10));
  // The indicators' right edge is the centred title text's left edge minus 15: (title width − text
  // width) / 2 − 15; both are centred vertically at 22.
  const double right = (title->width() - screen_->titleWidth()) / 2 - 15;
  for (const QWidget* indicator :
       {static_cast<const QWidget*>(circle), static_cast<const QWidget*>(spinner)}) {
    EXPECT_NEAR(indicator->geometry().x() + indicator->width(), right, 0.5);
    EXPECT_NEAR(indicator->geometry().y() + indicator->height() / 2.0, 22, 0.5);
  }
  // The circle is the child right after the spinner, so it is painted over it.
  EXPECT_EQ(title->children().indexOf(const_cast<platform::ui::CircleChart*>(circle)),
            title->children().indexOf(const_cast<platform::ui::ActivityIndicator*>(spinner)) + 1)
      << "the circle lies over the spinner";
  EXPECT_EQ(circle->total(), 1);
  EXPECT_EQ(circle->lineWidth(), 1);
  EXPECT_EQ(circle->strokeColor(), QColor(Qt::white));
  // The circle starts half a turn round (π), drawn with a 1-point white line, and with total 1 its
  // current value is the fraction filled.
  EXPECT_NEAR(circle->rotation(), M_PI, 1e-9);
}

TEST(PullToRefreshPlacement, BesideAnImageTitleTheIndicatorsEndAtMinusFive) {
  auto* screen = new SquaresCollectionVC(0);
  QPixmap logo(80, 30);
  logo.fill(Qt::white);
  // With an image title there is no text width to measure; the indicators then end at x = −5 and
  // are centred at y = 15.
  screen->setTitleImage(logo);
  screen->refreshBlock = [] {};
  platform::ui::Window window;
  window.setRootScreen(new QVPortraitNavigationController(screen));
  window.makeKeyAndVisible();
  const QRect circle = screen->loadingCircleView()->geometry();
  EXPECT_EQ(circle.x() + circle.width(), -5);
  EXPECT_NEAR(circle.y() + circle.height() / 2.0, 15, 0.5);
}

TEST_F(PullToRefreshTest, APullFillsTheCircleAndOnlyAReleasePast44PointsRefreshesOnce) {
  auto* circle = screen_->loadingCircleView();
  ASSERT_EQ(refreshes_, 1);

  // While dragging, current is the pull divided by 44, capped at 1: 22 gives 0.5 and 80 gives 1.
  beginDrag();
  pullTo(22);
  EXPECT_TRUE(circle->isVisible());
  EXPECT_DOUBLE_EQ(circle->current(), 0.5);
  pullTo(80);
  EXPECT_DOUBLE_EQ(circle->current(), 1);
  // A pull past the threshold refreshes nothing while the drag lasts; only a release can trigger
  // it.
  EXPECT_EQ(refreshes_, 1) << "nothing while the finger holds the list";
  pullTo(44);
  // After endDrag the list springs back through 43 and 44; exactly 44 does not trigger, since the
  // check is strictly more than 44.
  endDrag();
  // Springing back after the release passes 44 points again.
  pullTo(43);
  pullTo(44);
  EXPECT_DOUBLE_EQ(circle->current(), 1);
  EXPECT_FALSE(screen_->isTriggered()) << "exactly 44 points does not refresh";
  EXPECT_EQ(refreshes_, 1);

  // 44.5 after the release passes the threshold: one refresh, the circle hides and the spinner
  // starts.
  pullTo(44.5);
  EXPECT_TRUE(screen_->isTriggered());
  EXPECT_EQ(refreshes_, 2);
  EXPECT_TRUE(circle->isHidden());
  EXPECT_TRUE(screen_->loadingView()->isAnimating());

  // While triggered, further pulls neither refresh again nor bring the circle back.
  pullTo(30);
  pullTo(60);
  EXPECT_EQ(refreshes_, 2);
  EXPECT_TRUE(circle->isHidden()) << "no circle during a refresh";
}

TEST_F(PullToRefreshTest, ASecondRefreshNeedsTheListBackExactlyAtTheTop) {
  // The drag ends before any pull, so pullTo(50) acts as a released list and gives the second
  // refresh; SetUp's load was the first.
  endDrag();
  pullTo(50);
  ASSERT_EQ(refreshes_, 2);

  // Scrolling into the list resets the circle to 0 and hides it, but the refresh stays triggered.
  pullTo(-10);  // scrolled into the list: still the same refresh
  EXPECT_TRUE(screen_->isTriggered());
  EXPECT_DOUBLE_EQ(screen_->loadingCircleView()->current(), 0);
  EXPECT_TRUE(screen_->loadingCircleView()->isHidden());
  pullTo(50);
  EXPECT_EQ(refreshes_, 2);

  // Only an offset exactly at the resting top clears the trigger; after that, 45 points give a
  // third refresh.
  pullTo(0);
  EXPECT_FALSE(screen_->isTriggered());
  pullTo(45);
  EXPECT_EQ(refreshes_, 3);
}

TEST_F(PullToRefreshTest, DraggingStateFollowsTheFinger) {
  // isDragging follows the begin and end drag callbacks.
  EXPECT_FALSE(screen_->isDragging());
  beginDrag();
  EXPECT_TRUE(screen_->isDragging());
  endDrag();
  EXPECT_FALSE(screen_->isDragging());
}

}  // namespace
