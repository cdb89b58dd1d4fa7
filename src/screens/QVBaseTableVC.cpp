/*
 * Runs a list screen's table: the table is made lazily, inset under the navigation and status
 * bars, and hooked to this controller as data source and delegate. It is then placed into the view
 * whenever the view is loaded and the table is not in it. viewDidLoad makes it before the first
 * load, and viewWillAppear remakes it after a memory warning dropped it. Reloads come through
 * finishLoadingData or a queued reloadListView. Subclasses supply rows and cells, and scrolling
 * asks the base list for the next page.
 */
#include "screens/QVBaseTableVC.h"

#include "platform/Dispatch.h"
#include "platform/StatusBar.h"
#include "platform/ui/Metrics.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "screens/QVStyle.h"

using platform::ui::TableView;

QVBaseTableVC::QVBaseTableVC(QObject* parent) : QVBaseListVC(parent) {}

QVBaseTableVC::~QVBaseTableVC() {
  // The table points back at this controller, so both links are cut before the controller goes and
  // the table cannot call into it.
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
}

TableView* QVBaseTableVC::tableView() {
  if (!tableView_) {
    tableView_ = new TableView;
    tableView_->setObjectName(QStringLiteral("tableView"));
    tableView_->setAttribute(Qt::WA_TranslucentBackground);
    tableView_->viewport()->setAutoFillBackground(false);
    // With the status bar hidden, the inset is only the navigation bar's height.
    const int statusBar = platform::StatusBar::isHidden() ? 0 : platform::ui::kStatusBarHeight;
    const double top = platform::ui::kNavigationBarHeight + statusBar;
    tableView_->setContentInset({top, 0, 0, 0});
    // The first row starts below the bars.
    tableView_->setContentOffset({0, -top});
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    tableView_->setSeparatorStyle(separatorStyle_);
  }
  // A table made again after a memory warning goes back into the view it left.
  if (isViewLoaded() && tableView_->parentWidget() != view()) {
    // This also runs on first creation once the view is loaded; a table made before the view loads
    // is not placed until a later call.
    fillView(tableView_);
    registerCell();
    tableViewDidEnterView(*tableView_);
    tableView_->reloadData();
  }
  return tableView_;
}

void QVBaseTableVC::viewDidLoad() {
  QVBaseListVC::viewDidLoad();
  tableView();
  if (refreshBlock) {
    refreshBlock();
  } else if (listViewModel()) {
    listViewModel()->loadData();
  }
}

void QVBaseTableVC::viewWillAppear(bool animated) {
  QVBaseListVC::viewWillAppear(animated);
  tableView();
  if (platform::ui::NavigationController* stack = navigationController()) {
    stack->navigationBar()->setBackgroundOverlayColor(QVStyle::kNavigationBarColor);
  }
}

void QVBaseTableVC::didReceiveMemoryWarning() {
  QVBaseListVC::didReceiveMemoryWarning();
  // Only a loaded view that is out of the window gives up its table; the next viewWillAppear calls
  // tableView(), which makes a new one.
  if (!isViewLoaded() || isViewInWindow()) return;
  releaseTable();
  if (!stopsPagingOnMemoryWarning_) return;
  if (const auto model = listViewModel()) model->setIsMemoryWarning(true);
  unloadView();
}

void QVBaseTableVC::setSeparatorStyle(TableView::SeparatorStyle style) {
  separatorStyle_ = style;
  if (tableView_) tableView_->setSeparatorStyle(style);
}

void QVBaseTableVC::releaseTable() {
  if (!tableView_) return;
  tableView_->setDataSource(nullptr);
  tableView_->setDelegate(nullptr);
  // The QPointer turns null after the delete, and that null is what makes tableView() build a
  // fresh table.
  delete tableView_.data();
}

void QVBaseTableVC::finishLoadingData() { reloadTable(); }

void QVBaseTableVC::reloadListView() {
  platform::assertMainThread("QVBaseTableVC::reloadListView");
  platform::onMainThreadWhileAlive(QPointer<QVBaseTableVC>(this),
                                   [](QVBaseTableVC& self) { self.reloadTable(); });
}

void QVBaseTableVC::reloadTable() {
  if (tableView_) tableView_->reloadData();
}

int QVBaseTableVC::numberOfRowsInSection(TableView& /*tableView*/, int /*section*/) { return 0; }

platform::ui::ListCell* QVBaseTableVC::cellForRowAtIndexPath(TableView& /*tableView*/,
                                                             const platform::ui::IndexPath& /*indexPath*/) {
  return nullptr;
}

void QVBaseTableVC::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
  loadMoreIfNearTheEnd(scrollView);
}
