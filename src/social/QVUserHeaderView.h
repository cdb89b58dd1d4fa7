#pragma once

#include "platform/ui/ReusableView.h"

#include <memory>

class QLabel;
class QVUserModel;
namespace platform::ui {
class Button;
class ImageView;
}  // namespace platform::ui

class QVUserHeaderViewDelegate {
 public:
  virtual ~QVUserHeaderViewDelegate() = default;
  virtual void followingButtonClick() = 0;
  virtual void followerButtonClick() = 0;
};

// The user page's header: the avatar over a dimmed, blurred copy of itself,
// the nickname with a gender mark, the followee and follower counts, and the
// song count on a bar along the bottom.
class QVUserHeaderView : public platform::ui::ReusableView {
  Q_OBJECT
 public:
  explicit QVUserHeaderView(QWidget* parent = nullptr);

  // Two thirds of the screen's width.
  static double heightForView();

  void setUpWithUser(const std::shared_ptr<QVUserModel>& user);
  // Not owned; cleared when the delegate goes.
  void setDelegate(QVUserHeaderViewDelegate* delegate) { delegate_ = delegate; }

  QLabel* nameLabel() const { return nameLabel_; }
  platform::ui::ImageView* genderImageView() const { return genderImageView_; }
  platform::ui::Button* followingBtn() const { return followingBtn_; }
  platform::ui::Button* followerBtn() const { return followerBtn_; }
  QLabel* songCountLabel() const { return songCountLabel_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layOut();

  QVUserHeaderViewDelegate* delegate_ = nullptr;
  platform::ui::ImageView* backgroundImageView_;
  QWidget* blurEffectView_;
  platform::ui::ImageView* portraitImageView_;
  QLabel* nameLabel_;
  QWidget* genderBackgroundView_;
  platform::ui::ImageView* genderImageView_;
  platform::ui::Button* followingBtn_;
  QLabel* splitLabel_;
  platform::ui::Button* followerBtn_;
  QWidget* bottomCoverView_;
  QLabel* songCountLabel_;
  QLabel* songCountTitleLabel_;
};
