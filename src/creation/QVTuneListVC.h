#pragma once

#include "creation/QVCreationScreen.h"
#include "creation/QVTuneListViewModel.h"
#include "screens/QVBaseTableVC.h"
#include "screens/QVTabView.h"

#include <QPointer>

#include <array>
#include <memory>

#include "creation/QVTuneListFirstShowView.h"

// "/create.flow/tune.select/": the tunes in seven tabs (hot, latest, one to
// five stars), each tab with its own list and scroll position. Picking a
// tune opens the next step of the creation flow.
class QVTuneListVC : public QVBaseTableVC, public QVTabViewDelegate, public QVCreationScreen {
  Q_OBJECT
 public:
  static constexpr int kTabCount = 7;

  explicit QVTuneListVC(QObject* parent = nullptr);
  ~QVTuneListVC() override;

  // The tab titles, in strip order.
  static const QStringList& tabTitles();
  // The list model of a tab, made on first use with the tab's filter.
  std::shared_ptr<QVTuneListViewModel> tuneListViewModel(int tabIndex);
  std::shared_ptr<QVTuneListViewModel> hotTuneListViewModel() { return tuneListViewModel(0); }
  int selectedTabIndex() const { return selectedTabIndex_; }
  // Made on first use (again after a memory warning dropped it).
  QVTabView* tabView();
  QVTuneListFirstShowView* tuneListFirstShowView() const { return tuneListFirstShowView_; }

  void tabViewDidSelectAtIndex(QVTabView* tabView, int index) override;

  int numberOfRowsInSection(platform::ui::TableView& tableView, int section) override;
  platform::ui::ListCell* cellForRowAtIndexPath(platform::ui::TableView& tableView,
                                                const platform::ui::IndexPath& indexPath) override;
  double heightForRowAtIndexPath(platform::ui::TableView& tableView,
                                 const platform::ui::IndexPath& indexPath) override;
  double heightForHeaderInSection(platform::ui::TableView& tableView, int section) override;
  QWidget* viewForHeaderInSection(platform::ui::TableView& tableView, int section) override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tableView,
                               const platform::ui::IndexPath& indexPath) override;
  void registerCell() override;
  QString pageView() const override;

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void didReceiveMemoryWarning() override;

 private:
  void showTipOnFirstVisit();

  std::array<std::shared_ptr<QVTuneListViewModel>, kTabCount> tuneListViewModels_;
  QPointer<QVTabView> tabView_;
  QPointer<QVTuneListFirstShowView> tuneListFirstShowView_;
  int selectedTabIndex_ = 0;
};
