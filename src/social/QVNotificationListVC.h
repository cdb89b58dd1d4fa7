/*
 * Declares the notice list screen. The screen serves the table through the QVBaseTableVC overrides
 * and serves the cells as their QVNotificationCellDelegate. The constructor creates its view model
 * and hands it to the base list. The table calls registerCell, then asks for row counts, cells and
 * heights. Taps come back through didSelectRowAtIndexPath and userAvatarPressed.
 */
#pragma once

#include "screens/QVBaseTableVC.h"
#include "social/QVNoticeReadMarks.h"
#include "social/QVNotificationCell.h"
#include "social/QVNotificationListViewModel.h"

// "/notification": the signed-in user's notices. A tap marks an unread
// notice read (the user's notice count drops once the server agrees) and
// opens its target; "已阅" marks them all.
class QVNotificationListVC : public QVBaseTableVC, public QVNotificationCellDelegate {
  Q_OBJECT
 public:
  explicit QVNotificationListVC(QObject* parent = nullptr);
  ~QVNotificationListVC() override;

  const std::shared_ptr<QVNotificationListViewModel>& notificationListVM() const {
    return notificationListVM_;
  }

  void markAllNotificationsRead();
  // The name used to begin and end the page view tracking in viewDidAppear and viewDidDisappear.
  QString pageView() const override { return QStringLiteral("notification_view"); }

  int numberOfRowsInSection(platform::ui::TableView& tableView, int section) override;
  platform::ui::ListCell* cellForRowAtIndexPath(platform::ui::TableView& tableView,
                                                const platform::ui::IndexPath& indexPath) override;
  double heightForRowAtIndexPath(platform::ui::TableView& tableView,
                                 const platform::ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tableView,
                               const platform::ui::IndexPath& indexPath) override;
  void registerCell() override;

  // QVNotificationCellDelegate
  void userAvatarPressed(const std::shared_ptr<QVUserModel>& sender) override;

 protected:
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  void open(const QString& route);
  // Builds the handler given to each read mark, for one notice or for all.
  QVNoticeReadMarks::OutcomeHandler reloadWhileShown();

  // Created in the constructor and never replaced, so the reference the getter returns stays valid
  // for the screen's life.
  std::shared_ptr<QVNotificationListViewModel> notificationListVM_;
};
