#pragma once

#include "social/QVUserHeaderView.h"

class QVMineHeaderView;

// Every operation is optional; each is given the header.
class QVMineHeaderViewDelegate {
 public:
  virtual ~QVMineHeaderViewDelegate() = default;
  virtual void followingButtonClickWithView(QVMineHeaderView* /*view*/) {}
  virtual void followerButtonClickWithView(QVMineHeaderView* /*view*/) {}
  virtual void songButtonClickWithView(QVMineHeaderView* /*view*/) {}
  virtual void draftButtonClickWithView(QVMineHeaderView* /*view*/) {}
};

// The own page's header: the user header with two tabs in its bottom bar,
// "歌曲" with the song count on the left half and "草稿" with the number of
// saved drafts on the right. A tap anywhere on a half selects its tab.
class QVMineHeaderView : public QVUserHeaderView {
  Q_OBJECT
 public:
  explicit QVMineHeaderView(QWidget* parent = nullptr);

  // Also writes the draft store's count.
  void setUpWithUser(const std::shared_ptr<QVUserModel>& user) override;
  // Not owned; cleared when the delegate goes.
  void setMineDelegate(QVMineHeaderViewDelegate* delegate) { mineDelegate_ = delegate; }

  platform::ui::Button* songButton() const { return songButton_; }
  platform::ui::Button* draftButton() const { return draftButton_; }
  QLabel* draftCountLabel() const { return draftCountLabel_; }

 protected:
  void followingTapped() override;
  void followerTapped() override;
  void layOutBottomBar(int barWidth) override;

 private:
  QVMineHeaderViewDelegate* mineDelegate_ = nullptr;
  platform::ui::Button* songButton_;
  platform::ui::Button* draftButton_;
  QLabel* draftCountLabel_;
  QLabel* draftCountTitleLabel_;
  QWidget* splitLineView_;
};
