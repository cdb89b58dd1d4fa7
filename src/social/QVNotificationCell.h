/*
 * Declares the list cell that shows one notice, and the delegate through which the cell reports a
 * tap on the sender's avatar. The controller dequeues the cell, sets itself as delegate and passes
 * the notice to setUpWithNotification. The cell keeps that notice as a shared pointer and its
 * child widgets as raw pointers, which the getters expose. Layout and painting belong to the
 * protected event overrides and layOut.
 */
#pragma once

#include "platform/ui/ReusableView.h"

#include <memory>

class QLabel;
class QVNotificationModel;
class QVUserModel;
namespace platform::ui {
class Button;
}

class QVNotificationCellDelegate {
 public:
  virtual ~QVNotificationCellDelegate() = default;
  // Does nothing by default, so a delegate overrides it only if it reacts; the list controller
  // checks the sender for null before using it.
  virtual void userAvatarPressed(const std::shared_ptr<QVUserModel>& /*sender*/) {}
};

// One notice: the sender's round avatar, nickname and text, and how long ago
// it came. Unread notices stand out white with darker text.
class QVNotificationCell : public platform::ui::ListCell {
  Q_OBJECT
 public:
  // A fixed height; the list controller always asks cellHeightWithNotification with a null notice,
  // so its rows never size to their content.
  static constexpr double kHeight = 68;

  explicit QVNotificationCell(QWidget* parent = nullptr);

  void setUpWithNotification(std::shared_ptr<QVNotificationModel> notification);
  const std::shared_ptr<QVNotificationModel>& notification() const { return notification_; }
  static double cellHeightWithNotification(const std::shared_ptr<QVNotificationModel>& notification,
                                           double width);

  // Not owned; cleared when the delegate goes.
  void setDelegate(QVNotificationCellDelegate* delegate) { delegate_ = delegate; }

  platform::ui::Button* userAvatarBtn() const { return userAvatarBtn_; }
  QLabel* nameLabel() const { return nameLabel_; }
  QLabel* contentLabel() const { return contentLabel_; }
  QLabel* dateLabel() const { return dateLabel_; }
  QColor backgroundColor() const { return backgroundColor_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layOut();

  std::shared_ptr<QVNotificationModel> notification_;
  QVNotificationCellDelegate* delegate_ = nullptr;
  QColor backgroundColor_;
  // Child widgets held as raw pointers; the getters above hand them out without transferring
  // anything.
  platform::ui::Button* userAvatarBtn_;
  QLabel* nameLabel_;
  QLabel* contentLabel_;
  QLabel* dateLabel_;
  QWidget* splitLineView_;
};
