#include "social/QVNotificationListVC.h"

#include "model/QVSuccessModel.h"
#include "model/QVUserModel.h"
#include "network/QVRequestGroup.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "services/QVTracker.h"
#include "social/QVNotificationAPIs.h"
#include "social/QVNotificationModel.h"
#include "social/QVSocialResources.h"
#include "ui/QVBarButtons.h"
#include "ui/QVRouting.h"
#include "ui/Routes.h"

using platform::ui::IndexPath;
using platform::ui::TableView;

namespace {

const QString kCellIdentifier = QStringLiteral("QVNotificationCell");

// Saves the signed-in user with its notice count changed by `change`.
template <class Change>
void changeNoticeCount(Change change) {
  const auto user = QVUserModel::currentUser();
  if (!user) return;
  user->noticeCount = change(user->noticeCount);
  QVUserModel::saveCurrentUser(user);
}

}  // namespace

QVNotificationListVC::QVNotificationListVC(QObject* parent)
    : QVBaseTableVC(parent), notificationListVM_(std::make_shared<QVNotificationListViewModel>()) {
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
  auto* cell = static_cast<QVNotificationCell*>(tableView.dequeueReusableCell(kCellIdentifier));
  const auto notices = notificationListVM_->objectsAs<QVNotificationModel>();
  cell->setDelegate(this);
  cell->setUpWithNotification(
      static_cast<std::size_t>(indexPath.row()) < notices.size() ? notices[indexPath.row()] : nullptr);
  return cell;
}

double QVNotificationListVC::heightForRowAtIndexPath(TableView& tableView, const IndexPath& /*indexPath*/) {
  return QVNotificationCell::cellHeightWithNotification(nullptr, tableView.width());
}

void QVNotificationListVC::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  const auto notices = notificationListVM_->objectsAs<QVNotificationModel>();
  if (static_cast<std::size_t>(indexPath.row()) >= notices.size()) return;
  const auto notice = notices[indexPath.row()];
  if (!notice->hasRead) {
    notice->hasRead = true;
    auto api = std::make_shared<QVNotificationReadAPI>();
    api->notificationId = notice->_id;
    // Answers come on the main thread, so read marks lower the count one after another.
    api->setCompletionHandler([](const QVMappedResponse&) {
      changeNoticeCount([](quint64 count) { return count > 0 ? count - 1 : quint64(0); });
    });
    QVRequestGroup::userChanges().send(api);
    reloadListView();
  }
  open(notice->url.value_or(QString()));
}

void QVNotificationListVC::markAllNotificationsRead() {
  for (const auto& notice : notificationListVM_->objectsAs<QVNotificationModel>()) notice->hasRead = true;
  reloadListView();
  auto api = std::make_shared<QVNotificationReadAllAPI>();
  api->setCompletionHandler([](const QVMappedResponse& response) {
    const auto answer = response.object<QVSuccessModel>();
    if (answer && answer->success) changeNoticeCount([](quint64) { return quint64(0); });
  });
  QVRequestGroup::userChanges().send(api);
}

void QVNotificationListVC::userAvatarPressed(const std::shared_ptr<QVUserModel>& sender) {
  if (sender) open(Routes::user(sender->_id.value_or(QString())));
}

void QVNotificationListVC::open(const QString& route) {
  if (platform::ui::NavigationController* stack = navigationController())
    pushViewControllerWithRoute(*stack, route);
}
