#pragma once

#include "platform/ui/ReusableView.h"

#include <QColor>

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
// song count on a bar along the bottom. The own page's header builds on it.
class QVUserHeaderView : public platform::ui::ReusableView {
  Q_OBJECT
 public:
  explicit QVUserHeaderView(QWidget* parent = nullptr);

  // Two thirds of the screen's width.
  static double heightForView();

  virtual void setUpWithUser(const std::shared_ptr<QVUserModel>& user);
  // Not owned; cleared when the delegate goes.
  void setDelegate(QVUserHeaderViewDelegate* delegate) { delegate_ = delegate; }

  QLabel* nameLabel() const { return nameLabel_; }
  platform::ui::ImageView* genderImageView() const { return genderImageView_; }
  platform::ui::Button* followingBtn() const { return followingBtn_; }
  platform::ui::Button* followerBtn() const { return followerBtn_; }
  QLabel* songCountLabel() const { return songCountLabel_; }
  QWidget* bottomCoverView() const { return bottomCoverView_; }

 protected:
  static constexpr int kBottomBarHeight = 50;

  void resizeEvent(QResizeEvent* event) override;
  // The count buttons' taps; each tells the delegate here.
  virtual void followingTapped();
  virtual void followerTapped();
  // Places the parts of the bottom bar, `barWidth` wide.
  virtual void layOutBottomBar(int barWidth);
  void layOut();

  // A label of the header in the app's font at `pixelSize`.
  static QLabel* makeLabel(const QString& text, int pixelSize, const QColor& color, QWidget* parent);
  // Sizes `count` and `title` to fit and centres them, 8 points apart, on
  // x = `centreX` of the bottom bar.
  static void centreOnBar(QLabel* count, QLabel* title, int centreX);
  QLabel* songCountTitleLabel() const { return songCountTitleLabel_; }

 private:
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
