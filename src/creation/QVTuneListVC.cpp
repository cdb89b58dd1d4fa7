/*
 * Runs the tune picker: a table whose section header is a tab strip, with one list model per tab
 * made on first use. Switching tabs stores the scroll offset on the outgoing model, installs the
 * chosen tab's model, then restores its offset or, for a tab with no rows yet, scrolls to the top
 * and loads the first page. Rows always come from the current model; picking one goes through
 * pickTune and logs the tab title, the 1-based position and the tune name. The first visit also
 * lays a one-time tip just below the tab strip.
 */
#include "creation/QVTuneListVC.h"

#include "creation/QVCreationImages.h"
#include "creation/QVSongCreateHelper.h"
#include "creation/QVTuneListFirstShowView.h"
#include "creation/QVTunePicking.h"
#include "creation/QVTuneTableViewCell.h"
#include "model/QVTuneModel.h"
#include "platform/StatusBar.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Metrics.h"
#include "platform/ui/NavigationController.h"
#include "screens/QVBarButtons.h"
#include "screens/Routes.h"
#include "services/QVTracker.h"

using platform::ui::IndexPath;
using platform::ui::TableView;

namespace {

const QString kTuneCellIdentifier = QStringLiteral("QVTuneTableViewCell");
constexpr int kTabHeight = 44;

}  // namespace

QVTuneListVC::QVTuneListVC(QObject* parent) : QVBaseTableVC(parent) {
  setSeparatorStyle(platform::ui::TableView::SeparatorStyle::SingleLine);
}

QVTuneListVC::~QVTuneListVC() { detachFromViewModels(); }

const QStringList& QVTuneListVC::tabTitles() {
  static const QStringList titles = {QStringLiteral("热门"), QStringLiteral("最新"), QStringLiteral("一星"),
                                     QStringLiteral("二星"), QStringLiteral("三星"), QStringLiteral("四星"),
                                     QStringLiteral("五星")};
  return titles;
}

std::shared_ptr<QVTuneListViewModel> QVTuneListVC::tuneListViewModel(int tabIndex) {
  // at() throws for an index outside 0..6; tabViewDidSelectAtIndex filters the range before
  // calling here.
  auto& model = tuneListViewModels_.at(static_cast<std::size_t>(tabIndex));
  if (!model) {
    model = std::make_shared<QVTuneListViewModel>();
    // Tabs 0 and 1 only sort; tabs 2 to 6 filter by difficulty tabIndex - 1, so the "一星" tab (2)
    // asks for difficulty 1 and the "五星" tab (6) for 5.
    if (tabIndex == 0) {
      model->orderBy = QStringLiteral("hot DESC");
    } else if (tabIndex == 1) {
      model->orderBy = QStringLiteral("createTime DESC");
    } else {
      model->difficulty = static_cast<quint64>(tabIndex - 1);
    }
    model->setBaseListVC(this);
  }
  return model;
}

QVTabView* QVTuneListVC::tabView() {
  if (!tabView_) {
    // The strip takes the view's width at creation time and the same height that
    // heightForHeaderInSection reports for the header.
    tabView_ = new QVTabView(QRect(0, 0, view()->width(), kTabHeight));
    tabView_->setObjectName(QStringLiteral("tabView"));
    tabView_->setUpWithTabs(tabTitles());
    // A strip rebuilt after a memory warning starts on the tab that was selected, not on tab 0.
    tabView_->setSelectedIndex(selectedTabIndex_);
    tabView_->setDelegate(this);
  }
  return tabView_;
}

void QVTuneListVC::viewDidLoad() {
  // The hot tab's model is installed before the base class loads, matching selectedTabIndex_
  // starting at 0.
  setListViewModel(hotTuneListViewModel());
  QVBaseTableVC::viewDidLoad();
  setTitle(QStringLiteral("选择歌曲"));
  tableView()->setRowHeight(QVTuneTableViewCell::heightForCell());
  const QPixmap search = creationImage(QStringLiteral("tune_button_search"));
  setUpRightBtnWithImage(*this, search, search, [this] {
    QVTracker::trackEvent(QStringLiteral("create.flow_select.tune_search.click"));
    // Without a navigation controller the button only logs the click and pushes nothing.
    if (platform::ui::NavigationController* stack = navigationController())
      pushCreationRoute(*stack, Routes::kTuneSearch, creationFlow());
  })->setAccessibleName(QStringLiteral("搜索"));
  showTipOnFirstVisit();
}

void QVTuneListVC::showTipOnFirstVisit() {
  if (platform::UserDefaults::value(QVTuneListFirstShowView::kShownKey).toBool()) return;
  // The tip's top is status bar (0 when hidden) plus navigation bar plus tab strip, so it starts
  // right under the tabs.
  const int statusBar = platform::StatusBar::isHidden() ? 0 : platform::ui::kStatusBarHeight;
  tuneListFirstShowView_ = new QVTuneListFirstShowView(view());
  tuneListFirstShowView_->setGeometry(0, statusBar + platform::ui::kNavigationBarHeight + kTabHeight,
                                      view()->width(), view()->height());
  tuneListFirstShowView_->show();
  tuneListFirstShowView_->raise();
  // The flag is written as soon as the tip is shown, so it never shows on a later visit even if it
  // was not dismissed.
  platform::UserDefaults::setValue(QVTuneListFirstShowView::kShownKey, true);
}

void QVTuneListVC::viewWillAppear(bool animated) {
  QVBaseTableVC::viewWillAppear(animated);
  QVTracker::trackBeginPageView(pageView());
  // Each return to the picker forgets any tune picked earlier.
  song().clearTune();
}

void QVTuneListVC::viewWillDisappear(bool animated) {
  QVBaseTableVC::viewWillDisappear(animated);
  QVTracker::trackEndPageView(pageView());
}

QString QVTuneListVC::pageView() const { return QStringLiteral("create.flow_select.tune_view"); }

void QVTuneListVC::didReceiveMemoryWarning() {
  QVBaseTableVC::didReceiveMemoryWarning();
  // Only a loaded view that is off-screen is dropped.
  if (!isViewLoaded() || isViewInWindow()) return;
  // Deleting the strip nulls the QPointer, so tabView() builds a fresh one when the view loads
  // again.
  delete tabView_.data();
  unloadView();
}

void QVTuneListVC::tabViewDidSelectAtIndex(QVTabView* /*tabView*/, int index) {
  if (index < 0 || index >= kTabCount) return;
  // Any tab switch dismisses the first-visit tip.
  if (tuneListFirstShowView_) tuneListFirstShowView_->hideTip();
  selectedTabIndex_ = index;
  const QPointF offset = tableView()->contentOffset();
  // The offset belongs to the outgoing model and must be saved before setListViewModel swaps it
  // out.
  listViewModel()->setPreviousOffset({offset.x(), offset.y()});
  auto model = tuneListViewModel(index);
  setListViewModel(model);
  tableView()->reloadData();
  // A tab shown for the first time starts at its top.
  const auto stored = model->previousOffset();
  const bool fresh = model->objects()->empty();
  // A fresh tab scrolls to -inset.top so its first row sits just under the inset instead of behind
  // it.
  tableView()->setContentOffset(fresh ? QPointF(0, -tableView()->contentInset().top)
                                      : QPointF(stored.x, stored.y));
  // Only an empty model loads; a tab that already has rows keeps them and its offset.
  if (fresh) model->loadData();
}

int QVTuneListVC::numberOfRowsInSection(TableView& /*tableView*/, int /*section*/) {
  return static_cast<int>(listViewModel()->objects()->size());
}

platform::ui::ListCell* QVTuneListVC::cellForRowAtIndexPath(TableView& tableView,
                                                            const IndexPath& indexPath) {
  auto* cell = qobject_cast<QVTuneTableViewCell*>(tableView.dequeueReusableCell(kTuneCellIdentifier));
  // The static cast holds because every model installed here comes from tuneListViewModel().
  auto model = std::static_pointer_cast<QVTuneListViewModel>(listViewModel());
  // A cell of another class dequeues as null and is returned unset.
  if (cell != nullptr) cell->setUpWithTune(model->tuneAt(static_cast<std::size_t>(indexPath.row())));
  return cell;
}

double QVTuneListVC::heightForRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {
  return QVTuneTableViewCell::heightForCell();
}

double QVTuneListVC::heightForHeaderInSection(TableView& /*tableView*/, int /*section*/) {
  return kTabHeight;
}

QWidget* QVTuneListVC::viewForHeaderInSection(TableView& /*tableView*/, int /*section*/) { return tabView(); }

void QVTuneListVC::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  auto model = std::static_pointer_cast<QVTuneListViewModel>(listViewModel());
  const auto tune = model->tuneAt(static_cast<std::size_t>(indexPath.row()));
  if (!tune) return;
  pickTune(*this, creationFlow(), tune);
  // The tracked name is read back from the song, so it is empty when pickTune left no tune set.
  const auto chosen = song().tune();
  // Position is 1-based: the first row (row 0) logs "1".
  QVTracker::trackEvent(QStringLiteral("create.flow_select.tune_tune.click"),
                        {{QStringLiteral("type"), tabTitles().at(selectedTabIndex_)},
                         {QStringLiteral("position"), QString::number(indexPath.row() + 1)},
                         {QStringLiteral("name"), chosen ? chosen->name.value_or(QString()) : QString()}});
}

void QVTuneListVC::registerCell() {
  tableView()->registerCellClass<QVTuneTableViewCell>(kTuneCellIdentifier);
}
