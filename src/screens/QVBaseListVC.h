#pragma once

#include "screens/QVBaseListViewModel.h"
#include "screens/QVBaseVC.h"
#include "screens/QVViewModelScreen.h"

#include <functional>
#include <memory>

namespace platform::ui {
class ScrollView;
}

// A screen that shows the list of a QVBaseListViewModel. Subclasses override
// the hooks; all are empty here.
class QVBaseListVC : public QVBaseVC, public QVViewModelScreen {
  Q_OBJECT
 public:
  explicit QVBaseListVC(QObject* parent = nullptr);

  // Run for the first load and for each pull-to-refresh in place of the view
  // model's loadData.
  std::function<void()> refreshBlock;

  const std::shared_ptr<QVBaseListViewModel>& listViewModel() const { return listViewModel_; }
  // Makes this screen the one the view model reports to.
  void setListViewModel(std::shared_ptr<QVBaseListViewModel> viewModel);

  // Redraws the list.
  virtual void reloadListView() {}
  // Registers the list's cell classes.
  virtual void registerCell() {}

 protected:
  // The next page is asked for when the end of the content is less than 80
  // points below the bottom of the view (strictly), unless a page is loading
  // or the last one came back empty.
  void loadMoreIfNearTheEnd(const platform::ui::ScrollView& scrollView);
  // Keeps `list` covering this screen's view as the view changes size.
  void fillView(QWidget* list);
  // Keeps `bar` along the bottom of this screen's view, `height` high and as
  // wide as the view, above what the view already holds.
  void pinToBottom(QWidget* bar, int height);

 private:
  std::shared_ptr<QVBaseListViewModel> listViewModel_;
};
