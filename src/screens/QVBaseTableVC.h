#pragma once

#include "platform/ui/TableView.h"
#include "screens/QVBaseListVC.h"

#include <QPointer>

// A list screen over a table: the table fills the view under the navigation
// bar and asks for the next page as the user nears its end.
class QVBaseTableVC : public QVBaseListVC,
                      public platform::ui::TableViewDataSource,
                      public platform::ui::TableViewDelegate {
  Q_OBJECT
 public:
  explicit QVBaseTableVC(QObject* parent = nullptr);
  ~QVBaseTableVC() override;

  // Made on first use (again after a memory warning dropped it).
  platform::ui::TableView* tableView();

  // Reloads the table (the view model calls it on the main thread).
  void finishLoadingData() override;
  // Reloads the table on the main queue, after what is already queued.
  void reloadListView() override;

  // No rows and no cells here; subclasses answer.
  int numberOfRowsInSection(platform::ui::TableView& tableView, int section) override;
  platform::ui::ListCell* cellForRowAtIndexPath(platform::ui::TableView& tableView,
                                                const platform::ui::IndexPath& indexPath) override;

  // Subclasses that watch scrolling themselves call this as well.
  void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void didReceiveMemoryWarning() override;
  // The table has just gone into the view: when the view loads, and again
  // when a table dropped by a memory warning is made anew. Screens that dress
  // their table (insets, header) do it here, so a new table looks the same.
  virtual void tableViewDidEnterView(platform::ui::TableView& /*tableView*/) {}
  // The rows' separators, kept for every table the screen makes (none by default).
  void setSeparatorStyle(platform::ui::TableView::SeparatorStyle style);
  // Out of sight, a memory warning also drops the view and stops the list's
  // paging for the rest of the screen's life; the next showing loads page 0.
  void setStopsPagingOnMemoryWarning(bool stops) { stopsPagingOnMemoryWarning_ = stops; }

 private:
  void reloadTable();
  void releaseTable();

  QPointer<platform::ui::TableView> tableView_;
  platform::ui::TableView::SeparatorStyle separatorStyle_ = platform::ui::TableView::SeparatorStyle::None;
  bool stopsPagingOnMemoryWarning_ = false;
};
