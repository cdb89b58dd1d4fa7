#pragma once

#include "platform/ui/ReusableView.h"

#include <memory>

class QLabel;
class QVUserModel;
namespace platform::ui {
class Button;
class ImageView;
}  // namespace platform::ui

class QVUserFollowCellDelegate {
 public:
  virtual ~QVUserFollowCellDelegate() = default;
  virtual void follow(const std::shared_ptr<QVUserModel>& user) = 0;
  virtual void unfollow(const std::shared_ptr<QVUserModel>& user) = 0;
};

// One user of a follow list: avatar, nickname and a follow button that shows
// "已关注" while the signed-in user follows them.
class QVUserFollowCell : public platform::ui::ListCell {
  Q_OBJECT
 public:
  static constexpr double kHeight = 68;

  explicit QVUserFollowCell(QWidget* parent = nullptr);

  // Keeps `user`: the very object of the list, so a toggle here changes it.
  void setUpWithUserModel(std::shared_ptr<QVUserModel> user);
  const std::shared_ptr<QVUserModel>& user() const { return user_; }
  static double cellHeightWithUserModel(const std::shared_ptr<QVUserModel>& user, double width);

  // Not owned; cleared when the delegate goes.
  void setDelegate(QVUserFollowCellDelegate* delegate) { delegate_ = delegate; }
  void followBtnClick();

  platform::ui::Button* followBtn() const { return followBtn_; }
  QLabel* nameLabel() const { return nameLabel_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layOut();

  std::shared_ptr<QVUserModel> user_;
  QVUserFollowCellDelegate* delegate_ = nullptr;
  platform::ui::ImageView* userAvatarImageView_;
  QLabel* nameLabel_;
  platform::ui::Button* followBtn_;
};
