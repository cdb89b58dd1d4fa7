#pragma once

#include "screens/QVBaseTableVC.h"
#include "social/QVUserFollowCell.h"
#include "social/QVUserRelationListViewModel.h"

// The table of users around one user, 20 a page. A row opens the user's
// page; its button follows or unfollows at once, for a signed-in user with
// a complete profile, and goes back when the server refuses.
class QVUserRelationListVC : public QVBaseTableVC, public QVUserFollowCellDelegate {
  Q_OBJECT
 public:
  QVUserRelationListVC(std::shared_ptr<QVUserRelationListViewModel> viewModel, QString title,
                       QObject* parent = nullptr);
  ~QVUserRelationListVC() override;

  const std::shared_ptr<QVUserRelationListViewModel>& relationViewModel() const { return viewModel_; }
  void setRouteParametersAndUser(platform::RouteParameters parameters);

  int numberOfRowsInSection(platform::ui::TableView& tableView, int section) override;
  platform::ui::ListCell* cellForRowAtIndexPath(platform::ui::TableView& tableView,
                                                const platform::ui::IndexPath& indexPath) override;
  double heightForRowAtIndexPath(platform::ui::TableView& tableView,
                                 const platform::ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tableView,
                               const platform::ui::IndexPath& indexPath) override;
  void registerCell() override;

  // QVUserFollowCellDelegate
  void follow(const std::shared_ptr<QVUserModel>& user) override;
  void unfollow(const std::shared_ptr<QVUserModel>& user) override;

 protected:
  void viewDidLoad() override;

 private:
  void setFollowed(const std::shared_ptr<QVUserModel>& user, bool followed);

  std::shared_ptr<QVUserRelationListViewModel> viewModel_;
  QString title_;
};

// "/user/:userId/following": the users the user follows.
class QVUserFolloweeListVC : public QVUserRelationListVC {
  Q_OBJECT
 public:
  explicit QVUserFolloweeListVC(QObject* parent = nullptr);
  void setRouteParameters(platform::RouteParameters parameters) {
    setRouteParametersAndUser(std::move(parameters));
  }
};

// "/user/:userId/follower": the users who follow the user.
class QVUserFollowerListVC : public QVUserRelationListVC {
  Q_OBJECT
 public:
  explicit QVUserFollowerListVC(QObject* parent = nullptr);
  void setRouteParameters(platform::RouteParameters parameters) {
    setRouteParametersAndUser(std::move(parameters));
  }
};
