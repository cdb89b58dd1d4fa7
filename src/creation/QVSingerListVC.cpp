/*
 * Lists singers from a lazily made QVSingerListViewModel in reusable QVSingerTableViewCells, and
 * acts as both the cells' delegate and the shared audio player's delegate. A listen tap starts or
 * stops a singer's sample; the player's play and pause reports set the current singer's isPlaying
 * flag and reload the table, so the row's button follows the sound. Picking a row hands the singer
 * to the shared song state from song(), which may start or ask about downloads, and first installs
 * a cancelBlock that the state runs if a mobile-data download is refused. Outside edit mode the
 * song's singer is cleared when the screen appears and when it leaves the navigation stack.
 */
#include "creation/QVSingerListVC.h"

#include "creation/QVSongCreateHelper.h"
#include "model/QVSingerModel.h"
#include "network/QVNetHelper.h"
#include "platform/ui/NavigationController.h"
#include "screens/Routes.h"
#include "services/QVTracker.h"

#include <QPointer>

using platform::ui::IndexPath;
using platform::ui::TableView;

namespace {

// The same identifier registers the cell class in registerCell and dequeues it in
// cellForRowAtIndexPath; the two must match or no cell of this class comes back.
const QString kSingerCellIdentifier = QStringLiteral("QVSingerTableViewCell");

// Only for the preview event's "network" value. WiFi is tested first, so a device reachable both
// ways reports "wifi".
QString networkName() {
  if (QVNetHelper::isReachableViaWiFi()) return QStringLiteral("wifi");
  if (QVNetHelper::isReachableViaWWAN()) return QStringLiteral("3g/4g");
  return QStringLiteral("unknown");
}

}  // namespace

QVSingerListVC::QVSingerListVC(QObject* parent) : QVBaseTableVC(parent) {
  setSeparatorStyle(platform::ui::TableView::SeparatorStyle::SingleLine);
}

QVSingerListVC::~QVSingerListVC() { detachFromViewModels(); }

// Made on the first call and linked back to this screen with setBaseListVC; later calls return the
// same object, so viewDidLoad and every data source method share one list.
std::shared_ptr<QVSingerListViewModel> QVSingerListVC::singerListViewModel() {
  if (!singerListViewModel_) {
    singerListViewModel_ = std::make_shared<QVSingerListViewModel>();
    singerListViewModel_->setBaseListVC(this);
  }
  return singerListViewModel_;
}

QString QVSingerListVC::pageView() const { return QStringLiteral("create.flow_select.singer_view"); }

void QVSingerListVC::viewDidLoad() {
  setListViewModel(singerListViewModel());
  // A missing or non-numeric "edit" reads as 0, so only an explicit 1 turns on edit mode.
  isEdit_ = routeParameters().value(QStringLiteral("edit")).toInt() == 1;
  QVBaseTableVC::viewDidLoad();
  tableView()->setRowHeight(QVSingerTableViewCell::heightForCell());
  setTitle(QStringLiteral("选择歌手"));
}

void QVSingerListVC::viewWillAppear(bool animated) {
  QVBaseTableVC::viewWillAppear(animated);
  QVTracker::trackBeginPageView(pageView());
  // Each time the picker shows outside edit mode it starts with no singer, so one picked earlier
  // and backed out of is dropped.
  if (!isEdit_) song().clearSinger();
}

void QVSingerListVC::viewDidDisappear(bool animated) {
  QVBaseTableVC::viewDidDisappear(animated);
  QVTracker::trackEndPageView(pageView());
  QVAudioPlayer* player = QVAudioPlayer::sharedPlayer();
  if (player->isPlaying()) player->pause();
  const auto* stack = navigationController();
  // A screen pushed over this one leaves it in the stack, so the singer survives going on to the
  // lyric editor; only leaving the stack, or having none, counts as popped.
  const bool popped = stack == nullptr || !stack->screens().contains(this);
  if (popped && !isEdit_) song().clearSinger();
}

void QVSingerListVC::didReceiveMemoryWarning() {
  QVBaseTableVC::didReceiveMemoryWarning();
  // The view is unloaded only when it is off screen, so a visible list is never torn down.
  if (isViewLoaded() && !isViewInWindow()) unloadView();
}

void QVSingerListVC::didClickListenBtn(platform::ui::Button* /*button*/,
                                       const std::shared_ptr<QVSingerModel>& singer) {
  if (!singer) return;
  // Positions are reported 1-based; a singer no longer in the list gives -1, so "position" reads
  // 0.
  const int index = singerListViewModel()->indexOf(singer.get());
  QVTracker::trackEvent(QStringLiteral("create.flow_select.singer_singer.preview"),
                        {{QStringLiteral("position"), QString::number(index + 1)},
                         {QStringLiteral("name"), singer->name.value_or(QString())},
                         {QStringLiteral("network"), networkName()}});
  QVAudioPlayer* player = QVAudioPlayer::sharedPlayer();
  // A second tap on the playing singer stops it, and isPlaying is cleared here directly instead of
  // waiting for a pause report.
  if (player->isCurrentPlaying(singer->sample)) {
    setCurrentSingerPlaying(false);
    player->stop();
    return;
  }
  // The set-up reports a pause while the previous singer is still current,
  // which turns that singer's button off.
  player->setUpWithAudio(singer->sample);
  player->setDelegate(this);
  // Assigned only after the set-up, so the reports during set-up still land on the previous singer
  // and the play that follows marks this one.
  currentSinger_ = singer;
  player->play();
}

void QVSingerListVC::audioPlayerDidPlay(QVAudioPlayer* /*player*/) { setCurrentSingerPlaying(true); }

void QVSingerListVC::audioPlayerDidPause(QVAudioPlayer* /*player*/) { setCurrentSingerPlaying(false); }

// The whole table is reloaded because both the old and the new singer's rows can change. With the
// view unloaded only the flag changes; the cells read it again when they are made.
void QVSingerListVC::setCurrentSingerPlaying(bool playing) {
  if (currentSinger_) currentSinger_->isPlaying = playing;
  if (isViewLoaded()) tableView()->reloadData();
}

int QVSingerListVC::numberOfRowsInSection(TableView& /*tableView*/, int /*section*/) {
  return static_cast<int>(singerListViewModel()->objects()->size());
}

platform::ui::ListCell* QVSingerListVC::cellForRowAtIndexPath(TableView& tableView,
                                                              const IndexPath& indexPath) {
  // qobject_cast yields nullptr if the dequeued cell is not a QVSingerTableViewCell, and that
  // nullptr is returned as is.
  auto* cell = qobject_cast<QVSingerTableViewCell*>(tableView.dequeueReusableCell(kSingerCellIdentifier));
  if (cell != nullptr) {
    cell->setDelegate(this);
    // singerAt gives nullptr past the end, and setUpWithSinger then blanks the row.
    cell->setUpWithSinger(singerListViewModel()->singerAt(static_cast<std::size_t>(indexPath.row())));
  }
  return cell;
}

double QVSingerListVC::heightForRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {
  return QVSingerTableViewCell::heightForCell();
}

void QVSingerListVC::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  // The row is passed 1-based as the tracked position, so the first row reports 1.
  pickSinger(singerListViewModel()->singerAt(static_cast<std::size_t>(indexPath.row())), indexPath.row() + 1);
}

void QVSingerListVC::pickSinger(const std::shared_ptr<QVSingerModel>& singer, int position) {
  if (!singer) return;
  // A reference to the shared song state; both closures below capture it by reference.
  QVSongCreateHelper& state = song();
  platform::ui::NavigationController* stack = navigationController();
  // The state runs its closures only while it is there.
  if (isEdit_) {
    // Refusing the download keeps the editor's singer from before, so the
    // editor is never left without one.
    state.cancelBlock = [previous = state.singer(), &state] {
      // Clearing first and then setting the earlier singer re-checks that singer's files, which
      // may ask about a download again.
      state.clearSinger();
      if (previous) state.setSinger(previous);
    };
    // The cancelBlock is installed before setSinger, since setSinger is where the download
    // question starts.
    state.setSinger(singer);
    if (stack != nullptr) stack->popScreen(true);
    return;
  }
  // The lyric editor is pushed before the singer is set, so this picker stays below it in the
  // stack.
  if (stack != nullptr) pushCreationRoute(*stack, Routes::kLyricEdit, creationFlow());
  // The QPointer makes the closure do nothing once this screen is destroyed; otherwise a refusal
  // pops back to the picker and clears the singer.
  state.cancelBlock = [screen = QPointer<QVSingerListVC>(this), &state] {
    if (!screen) return;
    if (platform::ui::NavigationController* screenStack = screen->navigationController()) {
      screenStack->popToScreen(screen, true);
    }
    state.clearSinger();
  };
  state.setSinger(singer);
  // The singer is read back from the state for the event rather than taken from the argument.
  const auto chosen = state.singer();
  QVTracker::trackEvent(QStringLiteral("create.flow_select.singer_singer.click"),
                        {{QStringLiteral("position"), QString::number(position)},
                         {QStringLiteral("name"), chosen ? chosen->name.value_or(QString()) : QString()}});
}

void QVSingerListVC::registerCell() {
  tableView()->registerCellClass<QVSingerTableViewCell>(kSingerCellIdentifier);
}
