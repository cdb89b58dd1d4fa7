#pragma once

#include "listening/QVVoteChange.h"
#include "platform/ui/ReusableView.h"

#include <QString>

#include <memory>

class QLabel;
class QVFillView;
class QVSongModel;

namespace platform::ui {
class AttributedLabel;
class Button;
class HairlineView;
}  // namespace platform::ui

// What the info cell hands to its page. The cell asks isLogin before it
// changes anything; no answer counts as no.
class QVSongInfoCellDelegate {
 public:
  virtual ~QVSongInfoCellDelegate() = default;
  virtual bool isLogin() { return false; }
  virtual void showVCWithRoute(const QString& /*route*/) {}
  // The owner's follow state has already changed.
  virtual void follow() {}
  virtual void unfollow() {}
  // The song's vote has already changed, as `change` says.
  virtual void vote(const QVVoteChange& /*change*/) {}
  virtual void unvote(const QVVoteChange& /*change*/) {}
  virtual void share() {}
  virtual void more() {}
  virtual void tagPressWithName(const QString& /*name*/) {}
};

// The one row of the song page under the player: the author with a follow
// button, the vote count with share and more, the song's name, links to its
// tune and singer, its tags as links, its intro and its words. Every set-up
// sets all texts, states, visibilities and places afresh.
class QVSongInfoCell : public platform::ui::ListCell {
  Q_OBJECT
 public:
  explicit QVSongInfoCell(QWidget* parent = nullptr);

  // The row height for `song`, before any cell exists.
  static double heightForSong(const std::shared_ptr<QVSongModel>& song);
  static double heightForSong(const std::shared_ptr<QVSongModel>& song, double screenWidth);

  // "#name " per tag, as the cell shows them.
  static QString tagText(const std::shared_ptr<QVSongModel>& song);
  // Each line's words followed by a line break; "" for an unreadable text.
  static QString lyricText(const std::shared_ptr<QVSongModel>& song);

  void setUpWithSong(const std::shared_ptr<QVSongModel>& song);
  // Not owned; cleared when the delegate goes.
  void setDelegate(QVSongInfoCellDelegate* delegate) { delegate_ = delegate; }

  const std::shared_ptr<QVSongModel>& song() const { return song_; }
  platform::ui::Button* avatarBtn() const { return avatarBtn_; }
  QLabel* nicknameLabel() const { return nicknameLabel_; }
  QLabel* createTimeLabel() const { return createTimeLabel_; }
  platform::ui::Button* followBtn() const { return followBtn_; }
  platform::ui::Button* voteBtn() const { return voteBtn_; }
  platform::ui::Button* shareBtn() const { return shareBtn_; }
  platform::ui::Button* moreBtn() const { return moreBtn_; }
  QLabel* songNameLabel() const { return songNameLabel_; }
  platform::ui::AttributedLabel* originalSongSingerLabel() const { return originalSongSingerLabel_; }
  platform::ui::HairlineView* introSepLine() const { return introSepLine_; }
  platform::ui::AttributedLabel* tagNamesLabel() const { return tagNamesLabel_; }
  platform::ui::AttributedLabel* introLabel() const { return introLabel_; }
  platform::ui::HairlineView* lyricSepLine() const { return lyricSepLine_; }
  platform::ui::AttributedLabel* lyricLabel() const { return lyricLabel_; }

  void avatarBtnPressed();
  void followBtnPressed();
  void voteBtnPressed();
  void shareBtnPressed();
  void moreBtnPressed();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setUpTuneAndSinger();
  void setUpTags();
  // Lays out the rows under the tune line, which depend on the song.
  void layOutLowerBlock();
  void layOutUpperBlock();

  QVSongInfoCellDelegate* delegate_ = nullptr;
  std::shared_ptr<QVSongModel> song_;
  QWidget* containerView_;
  platform::ui::Button* avatarBtn_;
  QLabel* nicknameLabel_;
  QLabel* createTimeLabel_;
  platform::ui::Button* followBtn_;
  platform::ui::Button* voteBtn_;
  platform::ui::Button* shareBtn_;
  platform::ui::Button* moreBtn_;
  platform::ui::HairlineView* shareDivider_;
  platform::ui::HairlineView* moreDivider_;
  QLabel* songNameLabel_;
  platform::ui::AttributedLabel* originalSongSingerLabel_;
  platform::ui::HairlineView* introSepLine_;
  platform::ui::AttributedLabel* tagNamesLabel_;
  platform::ui::AttributedLabel* introLabel_;
  platform::ui::HairlineView* lyricSepLine_;
  platform::ui::AttributedLabel* lyricLabel_;
};
