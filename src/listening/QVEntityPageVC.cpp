/*
 * Holds the shared behaviour of the entity pages. The subclass makes the object view model on
 * first use, and it is re-keyed to the route's id on every access. The two tabs sort the song list
 * by play count or by creation time. The create bar's enabled state follows whether the object has
 * loaded, and page-view tracking brackets each appearance.
 */
#include "listening/QVEntityPageVC.h"

#include "model/QVSongModel.h"
#include "platform/ui/NavigationController.h"
#include "screens/QVRouting.h"
#include "screens/Routes.h"
#include "services/QVTracker.h"

QVEntityPageVC::QVEntityPageVC(QObject* parent) : QVBrowseCollectionVC(parent) {}

QVEntityPageVC::~QVEntityPageVC() { detachFromViewModels(); }

QString QVEntityPageVC::routeId() const { return routeParameters().value(routeParameterName()); }

std::shared_ptr<QVBaseViewModel> QVEntityPageVC::objectViewModel() {
  if (!objectViewModel_) {
    objectViewModel_ = makeObjectViewModel();
    // The view model is linked back to this page only once, when it is made.
    objectViewModel_->setBaseListVC(this);
  }
  // The id is set on every call, even on an existing model, so it always follows the current
  // route.
  setObjectId(*objectViewModel_, routeId());
  return objectViewModel_;
}

QStringList QVEntityPageVC::tabTitles() const { return {QStringLiteral("热门"), QStringLiteral("最新")}; }

void QVEntityPageVC::configureSongList(QVSongListViewModel& list, int tab) {
  // Tab 0 (热门) sorts by play count; any other tab (最新) sorts by creation time.
  list.orderBy = tab == 0 ? QStringLiteral("playCount DESC") : QStringLiteral("createTime DESC");
  setListFilter(list, routeId());
}

void QVEntityPageVC::setRefreshOfListAndObject() {
  // A guarded pointer is used because the block may outlive the page; after the page is gone, the
  // block does nothing.
  refreshBlock = [page = QPointer<QVEntityPageVC>(this)] {
    if (!page) return;
    if (const auto shown = page->shownSongList()) shown->loadData();
    // Calling objectViewModel here also makes the model again if releaseBrowseParts dropped it.
    page->objectViewModel()->loadData();
  };
}

void QVEntityPageVC::didLoadBrowseView() { enableCreateBar(); }

void QVEntityPageVC::finishLoadingData() {
  QVBrowseCollectionVC::finishLoadingData();
  enableCreateBar();
  // didLoadObject runs only when a model exists and holds an object, so a load that yields nothing
  // never calls it.
  if (objectViewModel_ && objectViewModel_->object()) didLoadObject();
}

void QVEntityPageVC::enableCreateBar() {
  if (createSongBtn())
    createSongBtn()->setEnabled(!createNeedsObject() || objectViewModel()->object() != nullptr);
}

void QVEntityPageVC::pushSongReporting(const std::shared_ptr<QVSongModel>& song, const QString& event) {
  if (platform::ui::NavigationController* stack = navigationController()) {
    pushViewControllerWithRoute(*stack, Routes::song(song->_id.value_or(QString())), song);
  }
  QVTracker::trackEvent(
      event,
      {{QStringLiteral("type"), selectedTabIndex() == 0 ? QStringLiteral("hot") : QStringLiteral("latest")}});
}

void QVEntityPageVC::pushRoute(const QString& route) {
  if (platform::ui::NavigationController* stack = navigationController())
    pushViewControllerWithRoute(*stack, route);
}

void QVEntityPageVC::viewDidAppear(bool animated) {
  QVBrowseCollectionVC::viewDidAppear(animated);
  QVTracker::trackBeginPageView(pageViewName());
}

void QVEntityPageVC::viewDidDisappear(bool animated) {
  QVBrowseCollectionVC::viewDidDisappear(animated);
  QVTracker::trackEndPageView(pageViewName());
}

void QVEntityPageVC::releaseBrowseParts() { objectViewModel_.reset(); }
