/*
 * Runs the notice list screen. It hands a QVNotificationListViewModel to the base table
 * controller, fills QVNotificationCell rows from the view model's objects, and turns taps into
 * read marks and navigation. Read marks go through QVNoticeReadMarks, and their outcome handler
 * reloads the table through a QPointer, so a late answer after the screen is gone does nothing.
 * Routes open only while the screen sits in a navigation stack.
 */
#include "social/QVNotificationListVC.h"

#include "model/QVUserModel.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "screens/QVBarButtons.h"
#include "screens/QVRouting.h"
#include "screens/Routes.h"
#include "services/QVTracker.h"
#include "social/QVNoticeReadMarks.h"
#include "social/QVNotificationModel.h"
#include "social/QVSocialResources.h"

#include <QPointer>

using platform::ui::IndexPath;
using platform::ui::TableView;

namespace {

const QString kCellIdentifier = QStringLiteral("QVNotificationCell");

}  // namespace

QVNotificationListVC::QVNotificationListVC(QObject* parent)
    : QVBaseTableVC(parent), notificationListVM_(std::make_shared<QVNotificationListViewModel>()) {
  // The cells need the bundled pictures; load does its work once however often it is called.
  QVSocialResources::load();
  setListViewModel(notificationListVM_);
  setStopsPagingOnMemoryWarning(true);
}

QVNotificationListVC::~QVNotificationListVC() { detachFromViewModels(); }

void QVNotificationListVC::viewDidLoad() {
  QVBaseTableVC::viewDidLoad();
  setTitle(QStringLiteral("通知"));
  setUpRightBtnWithText(*this, QStringLiteral("已阅"), [this] { markAllNotificationsRead(); });
}

void QVNotificationListVC::viewDidAppear(bool /*animated*/) { QVTracker::trackBeginPageView(pageView()); }

void QVNotificationListVC::viewDidDisappear(bool /*animated*/) { QVTracker::trackEndPageView(pageView()); }

void QVNotificationListVC::registerCell() {
  tableView()->registerCellClass<QVNotificationCell>(kCellIdentifier);
}

int QVNotificationListVC::numberOfRowsInSection(TableView& /*tableView*/, int /*section*/) {
  return static_cast<int>(notificationListVM_->objects()->size());
}

platform::ui::ListCell* QVNotificationListVC::cellForRowAtIndexPath(TableView& tableView,
                                                                    const IndexPath& indexPath) {
  // The static cast depends on registerCell having registered QVNotificationCell under this same
  // identifier.
  auto* cell = static_cast<QVNotificationCell*>(tableView.dequeueReusableCell(kCellIdentifier));
  const auto notices = notificationListVM_->objectsAs<QVNotificationModel>();
  cell->setDelegate(this);
  // A row past the end of the current objects gets a null notice instead of an out-of-range read.
  cell->setUpWithNotification(
      static_cast<std::size_t>(indexPath.row()) < notices.size() ? notices[indexPath.row()] : nullptr);
  return cell;
}

double QVNotificationListVC::heightForRowAtIndexPath(TableView& tableView, const IndexPath& /*indexPath*/) {
  // Every row gets the same height: no notice is passed, only the table width.
  return QVNotificationCell::cellHeightWithNotification(nullptr, tableView.width());
}

void QVNotificationListVC::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  const auto notices = notificationListVM_->objectsAs<QVNotificationModel>();
  // The objects may have changed since the row was drawn, so a row the list no longer has is
  // ignored.
  if (static_cast<std::size_t>(indexPath.row()) >= notices.size()) return;
  const auto notice = notices[indexPath.row()];
  // The table is redrawn at once when markRead returns true; the handler redraws it again when the
  // outcome arrives.
  if (QVNoticeReadMarks::markRead(notice, reloadWhileShown())) reloadListView();
  // A notice without a url opens an empty route.
  open(notice->url.value_or(QString()));
}

void QVNotificationListVC::markAllNotificationsRead() {
  QVNoticeReadMarks::markAllRead(notificationListVM_->objectsAs<QVNotificationModel>(), reloadWhileShown());
  // Reloads whatever markAllRead did, and the handler reloads again on each outcome.
  reloadListView();
}

// A refused mark shows the notices unread again.
QVNoticeReadMarks::OutcomeHandler QVNotificationListVC::reloadWhileShown() {
  // QPointer turns null when the screen is destroyed, so an outcome that arrives later skips the
  // reload.
  return [list = QPointer<QVNotificationListVC>(this)](QVNoticeReadMarks::Outcome) {
    if (list) list->reloadListView();
  };
}

void QVNotificationListVC::userAvatarPressed(const std::shared_ptr<QVUserModel>& sender) {
  // A sender without an _id still opens the user route, built from an empty id.
  if (sender) open(Routes::user(sender->_id.value_or(QString())));
}

void QVNotificationListVC::open(const QString& route) {
  // Without a navigation stack, nothing opens.
  if (platform::ui::NavigationController* stack = navigationController())
    pushViewControllerWithRoute(*stack, route);
}
