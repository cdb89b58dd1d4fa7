/*
 * A list cell for one user that shows a circular avatar, the nickname and a follow button.
 * setUpWithUserModel keeps the shared user and refreshes all three views, and a button click asks
 * the delegate to follow or unfollow based on the user's hasFollowed at that moment. Every row has
 * the same fixed height.
 */
#include "social/QVUserFollowCell.h"

#include "model/QVUserModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "screens/QVFollowButton.h"
#include "screens/QVImageLoading.h"
#include "screens/QVStyle.h"

#include <QLabel>

using platform::ui::Button;

namespace {

constexpr int kFollowCellMargin = 16;
constexpr QSize kFollowButtonSize(70, 30);

}  // namespace

QVUserFollowCell::QVUserFollowCell(QWidget* parent)
    : ListCell(parent),
      userAvatarImageView_(new platform::ui::ImageView(this)),
      nameLabel_(new QLabel(this)),
      followBtn_(new Button(this)) {
  // WA_StyledBackground lets the style sheet paint this subclass's background; the class-name
  // selector keeps the rule off the child widgets.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(
      QStringLiteral("QVUserFollowCell { background: %1; }").arg(QVStyle::kScreenBackgroundColor.name()));
  userAvatarImageView_->setObjectName(QStringLiteral("userAvatarImageView"));
  userAvatarImageView_->setContentMode(platform::ui::ContentMode::AspectFill);
  nameLabel_->setObjectName(QStringLiteral("nameLabel"));
  nameLabel_->setFont(QVStyle::font(14));
  followBtn_->setObjectName(QStringLiteral("followBtn"));
  setUpFollowButton(*followBtn_);
  connect(followBtn_, &Button::clicked, this, &QVUserFollowCell::followBtnClick);
  layOut();
}

// Ignores both the user and the width, so every row is kHeight tall.
double QVUserFollowCell::cellHeightWithUserModel(const std::shared_ptr<QVUserModel>& /*user*/,
                                                 double /*width*/) {
  return kHeight;
}

void QVUserFollowCell::setUpWithUserModel(std::shared_ptr<QVUserModel> user) {
  user_ = std::move(user);
  // Without a user a null file is passed.
  qv_setImageWithFile(userAvatarImageView_, user_ ? user_->avatar : nullptr);
  // A missing nickname shows as empty text.
  nameLabel_->setText(user_ ? user_->nickname.value_or(QString()) : QString());
  // Selected only when there is a user and hasFollowed is true.
  followBtn_->setSelected(user_ && user_->hasFollowed);
  // Re-laid out because the new name changes the label's fitted width.
  layOut();
}

void QVUserFollowCell::followBtnClick() {
  // Without a delegate or a user the click does nothing; the cell never changes hasFollowed
  // itself.
  if (delegate_ == nullptr || !user_) return;
  if (user_->hasFollowed) {
    delegate_->unfollow(user_);
  } else {
    delegate_->follow(user_);
  }
}

void QVUserFollowCell::resizeEvent(QResizeEvent* event) {
  ListCell::resizeEvent(event);
  layOut();
}

void QVUserFollowCell::layOut() {
  // side = 68 - 24 = 44; at a height of 68 the avatar's top is at y 12.
  const int side = static_cast<int>(kHeight) - 24;
  const QRect avatar(kFollowCellMargin, (height() - side) / 2, side, side);
  userAvatarImageView_->setGeometry(avatar);
  // The mask is in the view's own coordinates, and its inscribed ellipse turns the square into a
  // circle.
  userAvatarImageView_->setMask(QRegion(QRect(QPoint(), avatar.size()), QRegion::Ellipse));
  nameLabel_->adjustSize();
  // QRect::right() is the last pixel column, so the +1 starts the gap just past the avatar; the
  // name starts at x 16 + 44 + 16 = 76.
  nameLabel_->move(avatar.right() + 1 + kFollowCellMargin, avatar.center().y() - nameLabel_->height() / 2);
  // The 70 by 30 button sits 16 from the right edge and is centred on the avatar's centre line;
  // with the avatar at y 12 that centre is 33, so the button's top is at 18.
  followBtn_->setGeometry(width() - kFollowCellMargin - kFollowButtonSize.width(),
                          avatar.center().y() - kFollowButtonSize.height() / 2, kFollowButtonSize.width(),
                          kFollowButtonSize.height());
}
