#pragma once

#include "screens/QVBaseListViewModel.h"

class QVDraftHelper;

// The drafts of the own page: the store's list as one page, no request.
class QVDraftListViewModel : public QVBaseListViewModel {
 public:
  // `store` must outlive the view model.
  explicit QVDraftListViewModel(QVDraftHelper& store);
  QVDraftListViewModel();

  void loadData() override;
  // The list is never paged.
  void loadMoreData() override {}

 private:
  QVDraftHelper& store_;
};
