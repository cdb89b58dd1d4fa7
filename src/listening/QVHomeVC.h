#pragma once

#include "listening/QVBannerScrollView.h"
#include "listening/QVBrowseCollectionVC.h"
#include "network/QVRequestGroup.h"
#include "platform/NotificationCenter.h"
#include "screens/QVCommonConfigViewModel.h"

#include <QLabel>
#include <QPointer>

// "/home", the first screen: banners over the recommended and latest songs,
// the own-page and notice buttons in the bar (the notice button with the
// unread count), and "创作歌曲" along the bottom. Pulling down reloads the
// shown songs and the banners and refreshes the signed-in user.
class QVHomeVC : public QVBrowseCollectionVC, public QVBannerScrollViewDelegate {
  Q_OBJECT
 public:
  explicit QVHomeVC(QObject* parent = nullptr);
  ~QVHomeVC() override;

  // The banners under "index_banner", made on first use and linked to this page.
  std::shared_ptr<QVCommonConfigViewModel> configViewModel();
  QVBannerScrollView* bannerScrollView() const { return bannerScrollView_; }
  // The unread-notice badge on the notice button, once drawn.
  QLabel* badge() const { return badge_; }

  void userBtnClick();
  void noticeBtnClick();
  void updateNotificationNumber();
  void showCreateSong();

  void bannerScrollViewDidSelectItemAtIndex(QVBannerScrollView* view, qint64 index) override;

  QString pageView() const override { return QStringLiteral("home_view"); }

 protected:
  QStringList tabTitles() const override;
  void configureSongList(QVSongListViewModel& list, int tab) override;
  double headerHeight() const override;
  void registerHeaderClass(platform::ui::CollectionView& collectionView) override;
  platform::ui::ReusableView* headerView(platform::ui::CollectionView& collectionView,
                                         const platform::ui::IndexPath& indexPath) override;
  void didSelectSong(const std::shared_ptr<QVSongModel>& song, int row) override;
  double navigationBarAlpha(double offsetY) const override;
  void willLoadBrowseView() override;
  void didLoadBrowseView() override;
  void releaseBrowseParts() override;
  BottomBar bottomBar() const override;
  void bottomBarPressed() override { showCreateSong(); }

  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  void refresh();
  // Opens `route` modally for a signed-in user, profile completion or sign-in otherwise.
  void presentThroughSignInGate(const QString& signedInRoute);

  std::shared_ptr<QVCommonConfigViewModel> configViewModel_;
  QPointer<QVBannerScrollView> bannerScrollView_;
  QPointer<QWidget> noticeButton_;
  QPointer<QLabel> badge_;
  platform::NotificationCenter::Observation userObservation_;
  // Last, so that the page's requests are cancelled before the rest goes.
  QVRequestGroup requests_;
};
