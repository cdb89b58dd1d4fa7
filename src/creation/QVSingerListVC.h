/*
 * Declares the singer picker screen: a table screen that is also the rows' listen delegate, the
 * shared audio player's delegate and a creation flow screen. It owns the singer list model and
 * remembers which singer's sample was last set up on the player, so the player's reports can be
 * turned into that singer's playing flag. Edit mode, read from the route, decides whether picking
 * pops back or pushes the lyric editor.
 */
#pragma once

#include "creation/QVCreationScreen.h"
#include "creation/QVSingerListViewModel.h"
#include "creation/QVSingerTableViewCell.h"
#include "screens/QVBaseTableVC.h"
#include "services/QVAudioPlayer.h"

#include <memory>

// "/create.flow/singer.select/" ("?edit=1" from the lyric editor): the
// singers, each with a sample to listen to on the shared audio player (one
// at a time). Picking a singer opens the lyric editor, or in edit mode goes
// back to it.
class QVSingerListVC : public QVBaseTableVC,
                       public QVSingerTableViewCellDelegate,
                       public QVAudioPlayerDelegate,
                       public QVCreationScreen {
  Q_OBJECT
 public:
  explicit QVSingerListVC(QObject* parent = nullptr);
  ~QVSingerListVC() override;

  std::shared_ptr<QVSingerListViewModel> singerListViewModel();
  // The singer whose sample was last set up on the player; it is kept after a stop, so later play
  // and pause reports still go to it.
  const std::shared_ptr<QVSingerModel>& currentSinger() const { return currentSinger_; }
  bool isEdit() const { return isEdit_; }

  void didClickListenBtn(platform::ui::Button* button, const std::shared_ptr<QVSingerModel>& singer) override;
  void audioPlayerDidPlay(QVAudioPlayer* player) override;
  void audioPlayerDidPause(QVAudioPlayer* player) override;

  int numberOfRowsInSection(platform::ui::TableView& tableView, int section) override;
  platform::ui::ListCell* cellForRowAtIndexPath(platform::ui::TableView& tableView,
                                                const platform::ui::IndexPath& indexPath) override;
  double heightForRowAtIndexPath(platform::ui::TableView& tableView,
                                 const platform::ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tableView,
                               const platform::ui::IndexPath& indexPath) override;
  void registerCell() override;
  QString pageView() const override;

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void didReceiveMemoryWarning() override;

 private:
  void setCurrentSingerPlaying(bool playing);
  void pickSinger(const std::shared_ptr<QVSingerModel>& singer, int position);

  // Null until singerListViewModel() first runs.
  std::shared_ptr<QVSingerListViewModel> singerListViewModel_;
  std::shared_ptr<QVSingerModel> currentSinger_;
  // Set in viewDidLoad; decides whether the singer is cleared on appearing and leaving, and
  // whether a pick pops or pushes.
  bool isEdit_ = false;
};
