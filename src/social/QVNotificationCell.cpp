/*
 * Draws one row of the notices list: the sender's avatar, nickname, content and relative date,
 * with read rows dimmed. setUpWithNotification stores the model, fills the widgets, picks
 * background and text colours from hasRead and lays the row out; resizeEvent lays it out again for
 * a new width. The background is painted by hand before the base cell paints. The avatar button
 * reports the stored notice's sender to the delegate.
 */
#include "social/QVNotificationCell.h"

#include "platform/RelativeTime.h"
#include "platform/ui/Button.h"
#include "screens/QVImageLoading.h"
#include "screens/QVStyle.h"
#include "social/QVNotificationModel.h"
#include "social/QVSocialStyle.h"

#include <QLabel>
#include <QPainter>

using platform::ui::Button;

namespace {

constexpr int kMargin = 16;
constexpr int kAvatarSide = 36;
const QColor kSplitLineColor(220, 220, 220);

QLabel* makeLabel(const QString& objectName, int pixelSize, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(objectName);
  label->setFont(QVStyle::font(pixelSize));
  return label;
}

}  // namespace

QVNotificationCell::QVNotificationCell(QWidget* parent)
    : ListCell(parent),
      backgroundColor_(QVStyle::kScreenBackgroundColor),
      userAvatarBtn_(new Button(this)),
      nameLabel_(makeLabel(QStringLiteral("nameLabel"), 14, this)),
      contentLabel_(makeLabel(QStringLiteral("contentLabel"), 12, this)),
      dateLabel_(makeLabel(QStringLiteral("dateLabel"), 12, this)),
      splitLineView_(new QWidget(this)) {
  userAvatarBtn_->setObjectName(QStringLiteral("userAvatarBtn"));
  // Half the side, so the 36-pixel square shows as a circle.
  userAvatarBtn_->setCornerRadius(kAvatarSide / 2.0);
  splitLineView_->setAttribute(Qt::WA_StyledBackground);
  splitLineView_->setStyleSheet(QStringLiteral("background: %1;").arg(kSplitLineColor.name()));
  connect(userAvatarBtn_, &Button::clicked, this, [this] {
    // The notice is read at tap time, so a reused cell reports its current sender.
    if (delegate_ != nullptr && notification_) delegate_->userAvatarPressed(notification_->sender);
  });
}

double QVNotificationCell::cellHeightWithNotification(
    const std::shared_ptr<QVNotificationModel>& /*notification*/, double /*width*/) {
  // Every row has the same height, whatever the notice or width.
  return kHeight;
}

void QVNotificationCell::setUpWithNotification(std::shared_ptr<QVNotificationModel> notification) {
  notification_ = std::move(notification);
  const auto& sender = notification_ ? notification_->sender : nullptr;
  qv_setBackgroundImageWithFile(userAvatarBtn_, sender ? sender->avatar : nullptr);
  nameLabel_->setText(sender ? sender->nickname.value_or(QString()) : QString());
  contentLabel_->setText(notification_ ? notification_->content.value_or(QString()) : QString());
  dateLabel_->setText(notification_ ? platform::relativeTimeText(notification_->createTime) : QString());
  // With no notice the row is drawn as read.
  const bool read = !notification_ || notification_->hasRead;
  backgroundColor_ = read ? QVStyle::kScreenBackgroundColor : QColor(Qt::white);
  const QColor text = read ? QVSocialStyle::kGrayColor : QVSocialStyle::kDarkGrayColor;
  for (QLabel* label : {nameLabel_, contentLabel_, dateLabel_})
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(text.name()));
  layOut();
  // Repaints so that paintEvent uses the new background colour.
  update();
}

void QVNotificationCell::paintEvent(QPaintEvent* event) {
  // Filled before the base paints, so the base's drawing lands on top.
  QPainter(this).fillRect(rect(), backgroundColor_);
  ListCell::paintEvent(event);
}

void QVNotificationCell::resizeEvent(QResizeEvent* event) {
  ListCell::resizeEvent(event);
  layOut();
}

void QVNotificationCell::layOut() {
  const int h = static_cast<int>(kHeight);
  // In a 60-pixel row the avatar's top is (60 - 36) / 2 = 12.
  const QRect avatar(kMargin, (h - kAvatarSide) / 2, kAvatarSide, kAvatarSide);
  userAvatarBtn_->setGeometry(avatar);
  for (QLabel* label : {nameLabel_, contentLabel_, dateLabel_}) label->adjustSize();
  const int textLeft = avatar.right() + 1 + kMargin;
  // Centres name and content with a 4-pixel gap: heights 17 and 15 in a 60-pixel row give 30 - 36
  // / 2 = 12.
  const int nameTop = h / 2 - (nameLabel_->height() + contentLabel_->height() + 4) / 2;
  nameLabel_->move(textLeft, nameTop);
  contentLabel_->move(textLeft, nameTop + nameLabel_->height() + 4);
  // Content is cut to the room left before the right margin and is never less than 0 wide.
  contentLabel_->resize(std::min(contentLabel_->width(), std::max(0, width() - textLeft - kMargin)),
                        contentLabel_->height());
  // The date sits at the right margin, level with the avatar's top.
  dateLabel_->move(width() - kMargin - dateLabel_->width(), avatar.top());
  // A 1-pixel line along the bottom, inset by the margin on both sides.
  splitLineView_->setGeometry(kMargin, h - 1, std::max(0, width() - 2 * kMargin), 1);
}
