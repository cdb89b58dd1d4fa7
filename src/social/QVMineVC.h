#pragma once

#include "making/QVDraftListViewModel.h"
#include "making/QVDraftModel.h"
#include "platform/NotificationCenter.h"
#include "social/QVMineHeaderView.h"
#include "songgrid/QVHeaderGridVC.h"
#include "songgrid/QVSongListViewModel.h"

#include <QPointer>

// "/mine": the signed-in user's own page. The stored user's header over a
// grid of their published songs or, on the second tab, their saved drafts;
// "退出" signs out. A tapped draft goes back into the creation flow. Opened
// while nobody is signed in, the page gives way to the sign-in screen.
class QVMineVC : public QVHeaderGridVC, public QVMineHeaderViewDelegate {
  Q_OBJECT
 public:
  enum Tab { SongTab = 0, DraftTab = 1 };

  explicit QVMineVC(QObject* parent = nullptr);
  ~QVMineVC() override;

  // Made on first use; each use filters by the signed-in user, read afresh.
  std::shared_ptr<QVSongListViewModel> songListViewModel();
  std::shared_ptr<QVDraftListViewModel> draftListViewModel();
  QVMineHeaderView* mineHeaderView() const { return mineHeaderView_; }
  int selectedTabIndex() const { return selectedTabIndex_; }

  // "退出": asks, then forgets the stored user and closes the page's stack.
  void logout();
  // The stored user was saved or removed: the header shows it afresh.
  void updateUser();
  QString pageView() const override { return QStringLiteral("mine_view"); }

  // QVMineHeaderViewDelegate
  void followingButtonClickWithView(QVMineHeaderView* view) override;
  void followerButtonClickWithView(QVMineHeaderView* view) override;
  void songButtonClickWithView(QVMineHeaderView* view) override;
  void draftButtonClickWithView(QVMineHeaderView* view) override;

 protected:
  double headerHeight() const override { return QVMineHeaderView::heightForView(); }
  void registerHeaderClass(platform::ui::CollectionView& collectionView) override;
  platform::ui::ReusableView* headerView(platform::ui::CollectionView& collectionView,
                                         const platform::ui::IndexPath& indexPath) override;
  void didSelectItem(const std::shared_ptr<QVBaseModel>& item, int row) override;
  void adjustScrollOffset(platform::ui::ScrollView& scrollView) override { stopAtTheTop(scrollView); }
  void willLoadGrid() override;
  void didLoadGrid() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void didReceiveMemoryWarning() override;

 private:
  void selectTab(int index);
  void openDraft(const QVDraftModel& draft);
  void openRelationList(QString (*relationList)(const QString& userId));
  // Closes the page and puts the sign-in gate in its place.
  void leaveForSignIn();

  std::shared_ptr<QVSongListViewModel> songListViewModel_;
  std::shared_ptr<QVDraftListViewModel> draftListViewModel_;
  QPointer<QVMineHeaderView> mineHeaderView_;
  int selectedTabIndex_ = SongTab;
  platform::NotificationCenter::Observation userObservation_;
};
