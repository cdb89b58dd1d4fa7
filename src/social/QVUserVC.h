#pragma once

#include "listening/QVSongListViewModel.h"
#include "network/QVRequestGroup.h"
#include "platform/ui/WaterfallLayout.h"
#include "social/QVUserHeaderView.h"
#include "social/QVUserViewModel.h"
#include "ui/QVBaseCollectionVC.h"

#include <QPointer>

// "/user/:userId": one user's profile header over their songs in a
// two-column grid, with a follow button in the bar once the server has
// answered. The bar fades in as the header scrolls away.
class QVUserVC : public QVBaseCollectionVC,
                 public platform::ui::WaterfallLayoutDelegate,
                 public QVUserHeaderViewDelegate {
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
  double offsetYThresHold() const { return offsetYThresHold_; }

  void follow();
  void updateFollowBtn();
  void setUpNavigationBar();
  void reloadListView() override;
  void finishLoadingData() override;
  QString pageView() const override { return QStringLiteral("user_view"); }

  // QVUserHeaderViewDelegate
  void followingButtonClick() override;
  void followerButtonClick() override;

  int numberOfSectionsInCollectionView(platform::ui::CollectionView& collectionView) override;
  int numberOfItemsInSection(platform::ui::CollectionView& collectionView, int section) override;
  platform::ui::ListCell* cellForItemAtIndexPath(platform::ui::CollectionView& collectionView,
                                                 const platform::ui::IndexPath& indexPath) override;
  platform::ui::ReusableView* viewForSupplementaryElement(platform::ui::CollectionView& collectionView,
                                                          platform::ui::ElementKind kind,
                                                          const platform::ui::IndexPath& indexPath) override;
  void didSelectItemAtIndexPath(platform::ui::CollectionView& collectionView,
                                const platform::ui::IndexPath& indexPath) override;
  void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
  void registerCell() override;

  QSizeF sizeForItemAtIndexPath(platform::ui::CollectionView& view,
                                const platform::ui::WaterfallLayout& layout,
                                const platform::ui::IndexPath& indexPath) override;
  double heightForHeaderInSection(platform::ui::CollectionView& view,
                                  const platform::ui::WaterfallLayout& layout, int section) override;
  platform::ui::EdgeInsets insetForSectionAtIndex(platform::ui::CollectionView& view,
                                                  const platform::ui::WaterfallLayout& layout,
                                                  int section) override;
  double columnSpacingForSectionAtIndex(platform::ui::CollectionView& view,
                                        const platform::ui::WaterfallLayout& layout, int section) override;
  double itemSpacingForSectionAtIndex(platform::ui::CollectionView& view,
                                      const platform::ui::WaterfallLayout& layout, int section) override;

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  std::shared_ptr<QVUserModel> user();
  void setFollowed(const std::shared_ptr<QVUserModel>& user, bool followed);
  void openRelationList(const QString& relation);

  std::shared_ptr<QVUserViewModel> userViewModel_;
  std::shared_ptr<QVSongListViewModel> songListViewModel_;
  std::shared_ptr<platform::ui::WaterfallLayout> waterfallLayout_;
  QPointer<QVUserHeaderView> userHeaderView_;
  double barHeight_ = 0;
  double offsetYThresHold_ = 0;
  QVRequestGroup requests_;
};
