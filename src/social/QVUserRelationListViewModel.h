#pragma once

#include "screens/QVBaseListViewModel.h"

#include <QString>

#include <optional>

class QVUserRelationListAPI;

// The users around `userId`, 20 a page, newest relation first. The list
// ends with the first empty page or the first failure.
class QVUserRelationListViewModel : public QVBaseListViewModel {
 public:
  std::optional<QString> userId;

  void loadData() override;
  void loadMoreData() override;

 protected:
  virtual std::shared_ptr<QVUserRelationListAPI> makeRequest() const = 0;

 private:
  void sendPage(PageKind kind);
};

class QVUserFolloweeListViewModel : public QVUserRelationListViewModel {
 protected:
  std::shared_ptr<QVUserRelationListAPI> makeRequest() const override;
};

class QVUserFollowerListViewModel : public QVUserRelationListViewModel {
 protected:
  std::shared_ptr<QVUserRelationListAPI> makeRequest() const override;
};
