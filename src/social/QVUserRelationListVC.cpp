/*
 * A table screen listing users from a relation view model, with one QVUserFollowCell per row. The
 * screen is each cell's delegate: it sends follow or unfollow requests and reloads the table.
 * Selecting a row opens that user's route, and the route's userId is copied into the view model
 * before the base class handles the parameters. The two subclasses pick only the view model and
 * the title.
 */
#include "social/QVUserRelationListVC.h"

#include "model/QVUserModel.h"
#include "network/QVFollowAction.h"
#include "screens/QVRouting.h"
#include "screens/Routes.h"
#include "social/QVSocialResources.h"

#include <QPointer>

using platform::ui::IndexPath;
using platform::ui::TableView;

namespace {
// The same identifier must be used to register cells and to dequeue them.
const QString kCellIdentifier = QStringLiteral("QVUserFollowCell");
}

QVUserRelationListVC::QVUserRelationListVC(std::shared_ptr<QVUserRelationListViewModel> viewModel,
                                           QString title, QObject* parent)
    : QVBaseTableVC(parent), viewModel_(std::move(viewModel)), title_(std::move(title)) {
  QVSocialResources::load();
  setListViewModel(viewModel_);
  setSeparatorStyle(TableView::SeparatorStyle::SingleLine);
  setStopsPagingOnMemoryWarning(true);
}

QVUserRelationListVC::~QVUserRelationListVC() { detachFromViewModels(); }

void QVUserRelationListVC::setRouteParametersAndUser(platform::RouteParameters parameters) {
  // Stored before the base class sees the parameters.
  viewModel_->userId = parameters.value(QStringLiteral("userId"));
  QVBaseVC::setRouteParameters(std::move(parameters));
}

void QVUserRelationListVC::viewDidLoad() {
  QVBaseTableVC::viewDidLoad();
  setTitle(title_);
}

void QVUserRelationListVC::registerCell() {
  tableView()->registerCellClass<QVUserFollowCell>(kCellIdentifier);
}

int QVUserRelationListVC::numberOfRowsInSection(TableView& /*tableView*/, int /*section*/) {
  return static_cast<int>(viewModel_->objects()->size());
}

platform::ui::ListCell* QVUserRelationListVC::cellForRowAtIndexPath(TableView& tableView,
                                                                    const IndexPath& indexPath) {
  // This static_cast relies on registerCell having registered QVUserFollowCell under this
  // identifier.
  auto* cell = static_cast<QVUserFollowCell*>(tableView.dequeueReusableCell(kCellIdentifier));
  const auto users = viewModel_->objects();
  cell->setDelegate(this);
  // A row past the end, or an object that is not a QVUserModel, yields a null user and so a blank
  // cell.
  cell->setUpWithUserModel(static_cast<std::size_t>(indexPath.row()) < users->size()
                               ? std::dynamic_pointer_cast<QVUserModel>((*users)[indexPath.row()])
                               : nullptr);
  return cell;
}

double QVUserRelationListVC::heightForRowAtIndexPath(TableView& tableView, const IndexPath& /*indexPath*/) {
  return QVUserFollowCell::cellHeightWithUserModel(nullptr, tableView.width());
}

void QVUserRelationListVC::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
  // An out-of-range row is ignored; a user without an _id opens the route with an empty id.
  tableView.deselectRowAtIndexPath(indexPath, true);
  const auto users = viewModel_->objectsAs<QVUserModel>();
  if (static_cast<std::size_t>(indexPath.row()) >= users.size()) return;
  navigationToRoute(*this, Routes::user(users[indexPath.row()]->_id.value_or(QString())));
}

void QVUserRelationListVC::follow(const std::shared_ptr<QVUserModel>& user) { setFollowed(user, true); }

void QVUserRelationListVC::unfollow(const std::shared_ptr<QVUserModel>& user) { setFollowed(user, false); }

// No sign-in gate here: a signed-out tap sends the request as well.
void QVUserRelationListVC::setFollowed(const std::shared_ptr<QVUserModel>& user, bool followed) {
  // The QPointer lets a late outcome skip the reload once the screen is gone. The first reload
  // shows the model as it stands right away; the second one follows any outcome.
  QVFollowAction::send(user, followed,
                       [screen = QPointer<QVUserRelationListVC>(this)](QVFollowAction::Outcome) {
                         if (screen) screen->reloadListView();
                       });
  reloadListView();
}

QVUserFolloweeListVC::QVUserFolloweeListVC(QObject* parent)
    : QVUserRelationListVC(std::make_shared<QVUserFolloweeListViewModel>(), QStringLiteral("关注"), parent) {}

QVUserFollowerListVC::QVUserFollowerListVC(QObject* parent)
    : QVUserRelationListVC(std::make_shared<QVUserFollowerListViewModel>(), QStringLiteral("粉丝"), parent) {}
