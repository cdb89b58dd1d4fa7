/*
 * Loads a song's editable lines, builds one line view per line in a scroll view under a header,
 * and keeps a count of complete lines as the line views report lines becoming complete or
 * incomplete. The lines come from the song's state, else from a taken-over stored draft, else from
 * the tune's lyric text parsed on a worker; the result always reaches setUpLyrics on the main
 * thread. The complete count drives the header, autosaving, and the choice on leaving: with none
 * complete the draft is discarded, otherwise the user is asked. viewDidLoad must build the header
 * and scroll view before loadLyrics, since setUpLyrics and setUpLyricEditViews use both without
 * checks.
 */
#include "creation/QVLyricEditVC.h"

#include "creation/QVLyricChecks.h"
#include "creation/QVLyricDrafts.h"
#include "creation/QVSongCreateHelper.h"
#include "making/QVDraftHelper.h"
#include "model/QVLrcHelper.h"
#include "platform/ApplicationTermination.h"
#include "platform/BuildSettings.h"
#include "platform/Dispatch.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Metrics.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "screens/QVBarButtons.h"
#include "screens/QVRouting.h"
#include "screens/Routes.h"
#include "services/QVTracker.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>

#include <algorithm>

using platform::ui::Button;
using platform::ui::NavigationController;
using platform::ui::ProgressOverlay;

namespace {

using Lines = std::vector<std::shared_ptr<QVLyricModel>>;

// Gap below every line view; the content height is the sum of view heights plus this per line,
// e.g. two views 60 high give 60+16+60+16 = 152.
constexpr int kLineSpacing = 16;

// One event name for both outcomes of the next step, told apart by the "result" field, and also
// handed to the download check.
const QString kLyricNextEvent = QStringLiteral("create.flow_write.lyric_next");

// A line with no draft or an empty one has no words; only such twins get filled from a completed
// line.
bool hasWords(const QVLyricModel& line) { return !line.draft.value_or(QString()).isEmpty(); }

}  // namespace

QVLyricEditVC::QVLyricEditVC(QObject* parent)
    : QVLyricEditVC(QVSynthesisTask::Synthesizer{}, QVSynthesisTask::kDefaultTimeout, parent) {}

// The preview is parented to this screen, and its last callback lets it ask whether the screen is
// still in a navigation stack.
QVLyricEditVC::QVLyricEditVC(QVSynthesisTask::Synthesizer synthesizer,
                             std::chrono::milliseconds previewTimeout, QObject* parent)
    : QVBaseVC(parent),
      preview_(new QVLinePreview(
          std::move(synthesizer), previewTimeout, lyricEditViews_, this,
          [this] { return navigationController() != nullptr; }, this)) {
  // The timer only runs between viewDidAppear and viewDidDisappear; saveDraft still writes nothing
  // until a line is complete.
  saveDraftTimer_.setInterval(kSaveDraftInterval);
  connect(&saveDraftTimer_, &QTimer::timeout, this, [this] { saveDraft(); });
  // Lines typed since the last save would be lost with the program; a screen
  // already out of its stack has had its draft kept or dropped.
  terminationObservation_ = platform::NotificationCenter::defaultCenter().addObserver(
      platform::kApplicationWillTerminateNotification, [this](const platform::Notification&) {
        if (navigationController() != nullptr) saveDraft();
      });
}

QVLyricEditVC::~QVLyricEditVC() {
  // A null guard means either viewDidLoad never ran or the scroll view is already being destroyed;
  // in both cases the child widgets must not be touched.
  if (scrollViewGuard_.isNull()) return;
  // The header and line views may outlive this screen inside the stack's view, so their back links
  // are cut here.
  for (QVLyricEditView* view : lyricEditViews_) view->setDelegate(nullptr);
  if (lyricEditProgressView_ != nullptr) lyricEditProgressView_->setDelegate(nullptr);
  if (scrollView_ != nullptr) scrollView_->setScrollDelegate(nullptr);
}

void QVLyricEditVC::viewDidLoad() {
  QVBaseVC::viewDidLoad();
  setTitle(QStringLiteral("修改歌词"));
  QWidget* root = view();
  // The header sits right under the status and navigation bars and spans the configured window
  // width.
  const int width = platform::BuildSettings::current().windowWidth;
  const int top = platform::ui::kStatusBarHeight + platform::ui::kNavigationBarHeight;

  lyricEditProgressView_ =
      new QVLyricEditProgressView(QRect(0, top, width, QVLyricEditProgressView::kHeight), root);
  lyricEditProgressView_->setDelegate(this);
  // Stays hidden until setUpLyrics has real lines to count.
  lyricEditProgressView_->hide();
  // The header gesture fills every empty line with the tune's words and saves.
  new platform::ui::TapGestureRecognizer(lyricEditProgressView_, 4, [this] { autoCompleteLyrics(); });

  scrollView_ = new platform::ui::ScrollView(root);
  scrollViewGuard_ = scrollView_;
  scrollView_->setScrollDelegate(this);
  scrollView_->setAlwaysBounceVertical(true);
  scrollView_->setFrameShape(QFrame::NoFrame);
  // Root resizes come back through eventFilter to re-run layOut.
  root->installEventFilter(this);
  layOut();

  setUpRightBtnWithText(*this, QStringLiteral("下一步"), [this] { nextStep(); });
  setUpBackBtn(*this, [this] { navigationBack(); });
  loadLyrics();
  resetPreviousPlayingIndex();
}

// The header keeps its y and height and takes the root's width; the scroll view fills the rest,
// never with a negative height. E.g. root 600 high, header spanning 64..107: scroll view at y 108,
// height 600-107-1 = 492.
void QVLyricEditVC::layOut() {
  QWidget* root = view();
  const QRect header = lyricEditProgressView_->geometry();
  lyricEditProgressView_->resize(root->width(), header.height());
  scrollView_->setGeometry(0, header.bottom() + 1, root->width(),
                           std::max(0, root->height() - header.bottom() - 1));
}

bool QVLyricEditVC::eventFilter(QObject* watched, QEvent* event) {
  // Resizes seen before the view is loaded are passed on without laying out.
  if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize) layOut();
  return QVBaseVC::eventFilter(watched, event);
}

void QVLyricEditVC::viewWillAppear(bool animated) {
  QVBaseVC::viewWillAppear(animated);
  showDarkNavigationBar();
  // Back from the singer picker with another singer, the header names the
  // new one; the current draft stays the one of the pair the editor was
  // opened with, so saving replaces that draft instead of adding a twin.
  showProgress();
}

void QVLyricEditVC::viewDidAppear(bool animated) {
  QVBaseVC::viewDidAppear(animated);
  QVTracker::trackBeginPageView(kPageView);
  platform::ui::Keyboard::install();
  auto& center = platform::NotificationCenter::defaultCenter();
  // Keyboard observers live only while the screen is shown; viewDidDisappear clears them.
  keyboardObservations_.push_back(center.addObserver(
      platform::ui::Keyboard::kWillShowNotification, [this](const platform::Notification& note) {
        // The keyboard's height becomes the bottom inset, which scrollToShow subtracts from the
        // visible height.
        setBottomInset(note.userInfo.value(platform::ui::Keyboard::kEndFrameKey).toRect().height());
      }));
  keyboardObservations_.push_back(
      center.addObserver(platform::ui::Keyboard::kWillHideNotification,
                         [this](const platform::Notification&) { setBottomInset(0); }));
  saveDraftTimer_.start();
  song().hasMixed = false;
}

// Playback, overlay, autosave and any pending preview end here; leaveWithoutClick then settles the
// draft if the screen left without the back button.
void QVLyricEditVC::viewDidDisappear(bool animated) {
  QVBaseVC::viewDidDisappear(animated);
  QVTracker::trackEndPageView(kPageView);
  QVAudioPlayer* player = QVAudioPlayer::sharedPlayer();
  if (player->isPlaying()) player->pause();
  ProgressOverlay::dismiss();
  keyboardObservations_.clear();
  saveDraftTimer_.stop();
  preview_->cancel();
  leaveWithoutClick();
}

void QVLyricEditVC::setBottomInset(double bottom) {
  // Losing the focused field while the view is torn down reports a keyboard
  // hide; by then the scroll view may be half destroyed, which the cast notices.
  auto* scroll = qobject_cast<platform::ui::ScrollView*>(scrollViewGuard_.data());
  if (scroll == nullptr) return;
  // Only the bottom inset changes; the other sides are kept.
  platform::ui::EdgeInsets inset = scroll->contentInset();
  inset.bottom = bottom;
  scroll->setContentInset(inset);
}

void QVLyricEditVC::loadLyrics() {
  // The pickers and the pages that start a song push this screen first and
  // hand the song their choice right after, in the same event; the pair is
  // read once that is done.
  platform::onMainThreadWhileAlive(QPointer<QVLyricEditVC>(this),
                                   [](QVLyricEditVC& self) { self.readLyrics(); });
}

void QVLyricEditVC::readLyrics() {
  // The song's state and the draft store live on the main thread; only
  // reading the tune's lyric text happens on a worker.
  QVSongCreateHelper& state = song();
  // Taking over the stored draft happens before the song number is read, so song_ names the song
  // the lines belong to.
  const auto found = QVLyricDrafts::takeOverStoredDraft(state);
  song_ = state.songNumber();
  Lines lines = state.editLyrics();
  // Lines already in the song state win; the stored draft's lines are used only when the state has
  // none.
  if (lines.empty() && found) lines = found->editLyrics;
  // The raw lyric text is sent to the worker only when there are no lines to use.
  const std::optional<QString> text = lines.empty() ? state.lyric : std::nullopt;

  QPointer<QVLyricEditVC> self(this);
  platform::dispatchGlobal([self, lines = std::move(lines), text]() mutable {
    // A failed parse yields no lines, which setUpLyrics turns into an error and a pop to the root
    // screen.
    if (lines.empty() && text) lines = QVLrcHelper::parseLyric(*text).value_or(Lines{});
    // If the screen is gone by the time the worker finishes, the parsed lines are dropped.
    platform::onMainThreadWhileAlive(self, [lines = std::move(lines)](QVLyricEditVC& screen) mutable {
      screen.setUpLyrics(std::move(lines));
    });
  });
}

void QVLyricEditVC::setUpLyrics(Lines lines) {
  // Null entries are removed first, so every later step can dereference each line.
  std::erase(lines, nullptr);
  if (lines.empty()) {
    ProgressOverlay::showError(QStringLiteral("歌词获取失败"));
    if (NavigationController* navigation = navigationController()) navigation->popToRootScreen(true);
    return;
  }
  lyrics_ = std::move(lines);
  setUpLyricEditViews();
  showProgress();
  lyricEditProgressView_->show();
}

void QVLyricEditVC::setUpLyricEditViews() {
  const int width = scrollView_->viewport()->width();
  int y = 0;
  for (std::size_t index = 0; index < lyrics_.size(); ++index) {
    const auto& line = lyrics_[index];
    // A height of 0 is a placeholder; setUpWithLyric sizes the view, so its height is read only
    // after that call.
    auto* lineView = new QVLyricEditView(QRect(0, y, width, 0), scrollView_->contentView());
    lineView->setDelegate(this);
    // Lines of the same tune words are twins: completing one fills the others.
    const auto first = std::find_if(lyrics_.begin(), lyrics_.end(),
                                    [&](const auto& other) { return other->isEqual(*line); });
    for (auto other = first + 1; other < lyrics_.end(); ++other) {
      if (*other != line && (*other)->lyric == line->lyric) {
        line->isDuplicate = true;
        (*other)->isDuplicate = true;
      }
    }
    // A line that already has a complete draft reports completion during this call, so the
    // complete count is rebuilt while the views are made.
    lineView->setUpWithLyric(line);
    y += lineView->height() + kLineSpacing;
    lineView->show();
    lyricEditViews_.push_back(lineView);
  }
  scrollView_->setContentSize(QSizeF(width, y));
}

void QVLyricEditVC::showProgress() {
  if (lyricEditProgressView_ == nullptr) return;
  const auto& singer = song().singer();
  // The header shows complete lines out of all lines, with an empty name when no singer is chosen.
  lyricEditProgressView_->setUpWithProgress(completeEditCount_, lyrics_.size(),
                                            singer ? singer->name.value_or(QString()) : QString());
}

void QVLyricEditVC::completeEditLyricEditView(QVLyricEditView* view) {
  // A report before lines exist, or from a view without a line, changes nothing.
  if (lyrics_.empty() || view == nullptr || !view->lyric()) return;
  ++completeEditCount_;
  showProgress();
  const auto& completed = view->lyric();
  if (!completed->isDuplicate) return;
  for (QVLyricEditView* twin : lyricEditViews_) {
    const auto& line = twin->lyric();
    if (line && line->isDuplicate && !hasWords(*line) && line->lyric == completed->lyric) {
      line->draft = completed->draft;
      // Refreshing a twin may report its own completion and re-enter this method; the lines filled
      // by then have words, so the recursion ends.
      twin->setUpWithLyric(line);
    }
  }
}

void QVLyricEditVC::uncompleteFromCompleteEdit() {
  // The count never goes below zero.
  if (completeEditCount_ == 0) return;
  --completeEditCount_;
  showProgress();
}

void QVLyricEditVC::finishEditLyricEditView(QVLyricEditView* view) {
  const auto at = std::find(lyricEditViews_.begin(), lyricEditViews_.end(), view);
  if (at == lyricEditViews_.end()) return;
  // Looks only below the current line for the first line that is not yet complete.
  const auto next = std::find_if(at + 1, lyricEditViews_.end(),
                                 [](QVLyricEditView* below) { return !below->lyric()->hasEdit(); });
  if (next == lyricEditViews_.end()) {
    // With no incomplete line below, the field gives up focus instead.
    view->resignFirstResponder();
  } else {
    // The next line may lie below the list's end or under the keyboard: a
    // phone brings the field that takes the keyboard into view.
    (*next)->becomeFirstResponder();
    scrollToShow(*next);
  }
}

void QVLyricEditVC::scrollToShow(const QVLyricEditView* lineView) {
  // Visible height excludes the keyboard inset: a 500 viewport with a 200 inset leaves 300. A line
  // spanning 400..460 at offset 0 gives 460 > 300, so the offset becomes 160, capped at the
  // maximum offset.
  const double visible = scrollView_->viewport()->height() - scrollView_->contentInset().bottom;
  const double top = lineView->y();
  const double bottom = top + lineView->height();
  QPointF offset = scrollView_->contentOffset();
  if (top < offset.y()) {
    // A line above the visible part is aligned with its top.
    offset.setY(top);
  } else if (bottom > offset.y() + visible) {
    offset.setY(std::min(bottom - visible, scrollView_->maximumOffset().y()));
  } else {
    return;
  }
  scrollView_->setContentOffset(offset, true);
}

void QVLyricEditVC::autoCompleteLyrics() {
  for (QVLyricEditView* lineView : lyricEditViews_) lineView->autoCompleteWithLyric(lineView->lyric());
  // Saves every line, even when no line is complete.
  QVDraftHelper::shared().saveEditLyrics(lyrics_);
}

void QVLyricEditVC::changeSinger() {
  QVTracker::trackEvent(QStringLiteral("create.flow_write.lyric_singer.edit"));
  if (NavigationController* navigation = navigationController()) {
    // On the way back from the picker, viewWillAppear refreshes the singer in the header.
    pushCreationRoute(*navigation, Routes::singerSelectToEdit(), creationFlow());
  }
}

void QVLyricEditVC::lyricEditViewDidClickListenBtn(QVLyricEditView* view, Button* listenBtn) {
  QVTracker::trackEvent(QStringLiteral("create.flow_write.lyric_single.preview"));
  if (!QVLyricChecks::downloadsReady(song(), QStringLiteral("歌手语音库下载中，请稍后再试听…"), QString()))
    return;
  const auto at = std::find(lyricEditViews_.begin(), lyricEditViews_.end(), view);
  // A view not in the list plays as kNoLine.
  preview_->listen(at == lyricEditViews_.end() ? kNoLine : std::size_t(at - lyricEditViews_.begin()),
                   listenBtn, song());
}

void QVLyricEditVC::audioPlayerDidFinishPlaying(QVAudioPlayer* /*player*/) { preview_->playbackFinished(); }

void QVLyricEditVC::failNextStep(const QString& reason) {
  QVTracker::trackEvent(kLyricNextEvent, {{QStringLiteral("result"), QStringLiteral("fail")},
                                          {QStringLiteral("fail.reason"), reason}});
}

void QVLyricEditVC::nextStep() {
  // Order matters: downloads first, then playback stops, then every line is checked before the
  // lines are stored and the cover screen opens.
  if (!QVLyricChecks::downloadsReady(song(), QStringLiteral("歌手语音库下载中，请稍后…"), kLyricNextEvent))
    return;
  QVAudioPlayer::sharedPlayer()->stop();
  if (const auto failure = QVLyricChecks::firstLineFailure(lyrics_)) {
    ProgressOverlay::showError(failure->shown);
    // The first failing line's message is shown and its reason, or an empty string, tracked.
    failNextStep(failure->reason.value_or(QString()));
    return;
  }
  QVTracker::trackEvent(kLyricNextEvent, {{QStringLiteral("result"), QStringLiteral("success")}});
  song().setEditLyrics(lyrics_);
  if (NavigationController* navigation = navigationController())
    pushCreationRoute(*navigation, Routes::kCoverAdd, creationFlow());
}

void QVLyricEditVC::saveDraft() {
  // Runs from the timer and on program termination; with no complete line nothing is written.
  if (completeEditCount_ > 0) QVDraftHelper::shared().saveEditLyrics(lyrics_);
}

void QVLyricEditVC::navigationBack() {
  // Held weakly, because the alert's callback may run after the stack is gone.
  QPointer<NavigationController> navigation = navigationController();
  const auto pop = [this, navigation] {
    // Set before popping, so the leaveWithoutClick run from viewDidDisappear skips its own choice.
    backFromClick_ = true;
    if (navigation) ::navigationBack(*navigation);
  };
  // With no complete line the draft is discarded and the screen pops at once, without asking.
  if (completeEditCount_ == 0) {
    QVLyricDrafts::discard(song());
    pop();
    return;
  }
  QPointer<QVLyricEditVC> self(this);
  auto alert = QVLyricDrafts::saveAlert(creationFlow(), lyrics_, [self, pop] {
    if (self) pop();
  });
  // Ownership passes on only when presenting succeeds; otherwise the alert is destroyed with its
  // holder.
  if (presentScreen(alert.get(), true)) alert.release();
}

// Left by the swipe-back gesture or a pop to the first screen: the same
// choice as the back button, without popping. The screen is on its way out,
// so the question keeps no link to it. A song published meanwhile (its
// screens dropped) has no draft left to keep.
void QVLyricEditVC::leaveWithoutClick() {
  // Nothing to do after the back button, or while the screen is still in a stack, e.g. under a
  // pushed screen.
  if (backFromClick_ || navigationController() != nullptr) return;
  // The lines belong to an earlier song, so they neither keep nor drop the current song's draft.
  if (song().songNumber() != song_) return;
  if (completeEditCount_ == 0) {
    QVLyricDrafts::discard(song());
    return;
  }
  QVLyricDrafts::askOverFrontScreen(creationFlow(), lyrics_);
}

void QVLyricEditVC::scrollViewWillBeginDragging(platform::ui::ScrollView& /*scrollView*/) {
  QWidget* focused = QApplication::focusWidget();
  // Only focus inside this screen is cleared, so dragging the list ends typing in a line.
  if (focused != nullptr && view()->isAncestorOf(focused)) focused->clearFocus();
}
