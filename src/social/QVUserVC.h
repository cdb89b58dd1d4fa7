#pragma once

#include "social/QVUserHeaderView.h"
#include "social/QVUserViewModel.h"
#include "songgrid/QVHeaderGridVC.h"
#include "songgrid/QVSongListViewModel.h"

#include <QPointer>

// "/user/:userId": one user's profile header over their songs in a
// two-column grid, with a follow button in the bar once the server has
// answered. The bar fades in as the header scrolls away.
class QVUserVC : public QVHeaderGridVC, public QVUserHeaderViewDelegate {
  Q_OBJECT
 public:
  // Posted with the followed or unfollowed user as object.
  static constexpr const char* kUserNotification = "QVUserModel";

  explicit QVUserVC(QObject* parent = nullptr);
  ~QVUserVC() override;

  // Made on first use; each use points them at the route's user.
  std::shared_ptr<QVUserViewModel> userViewModel();
  std::shared_ptr<QVSongListViewModel> songListViewModel();
  QVUserHeaderView* userHeaderView() const { return userHeaderView_; }

  void follow();
  void updateFollowBtn();
  void reloadListView() override;
  void finishLoadingData() override;
  QString pageView() const override { return QStringLiteral("user_view"); }

  // QVUserHeaderViewDelegate
  void followingButtonClick() override;
  void followerButtonClick() override;

 protected:
  double headerHeight() const override { return QVUserHeaderView::heightForView(); }
  void registerHeaderClass(platform::ui::CollectionView& collectionView) override;
  platform::ui::ReusableView* headerView(platform::ui::CollectionView& collectionView,
                                         const platform::ui::IndexPath& indexPath) override;
  void didSelectItem(const std::shared_ptr<QVBaseModel>& item, int row) override;
  void adjustScrollOffset(platform::ui::ScrollView& scrollView) override { stopAtTheTop(scrollView); }
  void willLoadGrid() override;
  void didLoadGrid() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  std::shared_ptr<QVUserModel> user();
  void setFollowed(const std::shared_ptr<QVUserModel>& user, bool followed);
  void openRelationList(QString (*relationList)(const QString& userId));

  std::shared_ptr<QVUserViewModel> userViewModel_;
  std::shared_ptr<QVSongListViewModel> songListViewModel_;
  QPointer<QVUserHeaderView> userHeaderView_;
};
