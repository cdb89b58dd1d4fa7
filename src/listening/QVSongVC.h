#pragma once

#include "listening/QVFooterInputView.h"
#include "listening/QVPageObjectViewModels.h"
#include "listening/QVSongBulletController.h"
#include "listening/QVSongFirstCreateView.h"
#include "listening/QVSongInfoCell.h"
#include "listening/QVSongPlayerView.h"
#include "platform/NotificationCenter.h"
#include "screens/QVBaseTableVC.h"
#include "screens/QVSongPage.h"

#include <QImage>
#include <QPointer>

#include <memory>

class QVSongModel;

// "/song/:songId": one song. The square player heads a table whose one row
// is the song's info cell; the bar fades in as the player scrolls away. A
// song handed in shows at once and is refreshed from the server. Playback
// pauses while another screen covers the page, resumes when the page comes
// back (if it was playing) and stops when the page leaves its stack.
// "isCreate=1" marks a song just published: a hint shows, once per device.
class QVSongVC : public QVBaseTableVC,
                 public QVSongPage,
                 public QVSongInfoCellDelegate,
                 public QVSongPlayerViewDelegate {
  Q_OBJECT
 public:
  // Posted by the user page with the user followed or unfollowed.
  static inline const QString kUserNotification = QStringLiteral("QVUserModel");

  explicit QVSongVC(QObject* parent = nullptr);
  ~QVSongVC() override;

  void setSong(std::shared_ptr<QVSongModel> song) override;
  const std::shared_ptr<QVSongModel>& song() const { return song_; }
  // Made on first use, reporting to this page, for the route's song.
  std::shared_ptr<QVSongViewModel> songViewModel();
  QString songId() const;
  bool isCreate() const { return isCreate_; }
  bool isPreviousPlaying() const { return isPreviousPlaying_; }
  bool playCountAdded() const { return playCountAdded_; }
  double offsetYThresHold() const { return offsetYThresHold_; }
  // Made on first use, with the page as its delegate.
  QVSongPlayerView* songPlayerView();
  QVFooterInputView* footerInputView() const { return footerInputView_; }
  // The bullet comments over the player and from the input bar.
  QVSongBulletController* bulletController() const { return bulletController_; }
  QVSongFirstCreateView* songFirstCreateView() const { return songFirstCreateView_; }

  void finishLoadingData() override;
  QString pageView() const override { return QStringLiteral("song_view"); }
  void setUpNavigationBar();

  // Info cell and player.
  bool isLogin() override;
  void showVCWithRoute(const QString& route) override;
  void follow() override;
  void unfollow() override;
  void vote(const QVVoteChange& change) override;
  void unvote(const QVVoteChange& change) override;
  void share() override;
  void more() override;
  void tagPressWithName(const QString& name) override;
  // A drag of the slider moves playback: the bullets of the new place load.
  void songPlayerViewProgressSliderDragEnded(QVSongPlayerView* view, QVProgressSlider* slider) override;
  // The bullet switch in the bar.
  void bulletBtnPressed();

  // Table.
  void registerCell() override;
  int numberOfRowsInSection(platform::ui::TableView& tableView, int section) override;
  platform::ui::ListCell* cellForRowAtIndexPath(platform::ui::TableView& tableView,
                                                const platform::ui::IndexPath& indexPath) override;
  double heightForRowAtIndexPath(platform::ui::TableView& tableView,
                                 const platform::ui::IndexPath& indexPath) override;
  void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
  // Scrolling ends writing a bullet.
  void scrollViewWillBeginDragging(platform::ui::ScrollView& scrollView) override;

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void didReceiveMemoryWarning() override;
  void tableViewDidEnterView(platform::ui::TableView& tableView) override;

 private:
  // Takes the player off a table about to go, into the page's view, hidden.
  void keepPlayerView();
  // Shows the song in the player, which plays it, and puts the player on
  // top of the table.
  void setUpPlayerWithSong();
  void addFooterInputView();
  void setUpNavigationBarRightBtn();
  QImage shownCover() const;
  void showFirstCreateTipOnce();
  void notificationUserChange(const platform::Notification& notification);
  // Sends a follow or unfollow of the owner; a refusal puts the button back.
  void sendFollow(bool followed);
  // Sends a vote or unvote; a refusal puts the count and the button back.
  void sendVote(const QVVoteChange& change);
  void report();

  std::shared_ptr<QVSongModel> song_;
  std::shared_ptr<QVSongViewModel> songViewModel_;
  QPointer<QVSongPlayerView> songPlayerView_;
  QPointer<QVFooterInputView> footerInputView_;
  QPointer<QVSongBulletController> bulletController_;
  QPointer<QVSongFirstCreateView> songFirstCreateView_;
  double barHeight_ = 0;
  double offsetYThresHold_ = 0;
  bool isPreviousPlaying_ = false;
  bool playCountAdded_ = false;
  bool isCreate_ = false;
  platform::NotificationCenter::Observation userObservation_;
};
