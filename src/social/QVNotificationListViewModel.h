#pragma once

#include "screens/QVBaseListViewModel.h"

// The signed-in user's notices, newest first, 20 a page. The list ends with
// the first empty page or the first failure.
class QVNotificationListViewModel : public QVBaseListViewModel {
 public:
  void loadData() override;
  void loadMoreData() override;

 private:
  void sendPage(PageKind kind);
};
