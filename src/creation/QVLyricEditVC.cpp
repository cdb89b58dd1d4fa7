#include "creation/QVLyricEditVC.h"

#include "creation/QVSynthesisRequests.h"
#include "making/QVDraftHelper.h"
#include "making/QVSongCreateHelper.h"
#include "model/QVLrcHelper.h"
#include "platform/BuildSettings.h"
#include "platform/Dispatch.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Metrics.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"
#include "services/QVTracker.h"
#include "ui/QVBarButtons.h"
#include "ui/QVRouting.h"
#include "ui/QVSafeAccess.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>

#include <algorithm>

using platform::ui::AlertAction;
using platform::ui::AlertController;
using platform::ui::Button;
using platform::ui::NavigationController;
using platform::ui::ProgressOverlay;

namespace {

using Lines = std::vector<std::shared_ptr<QVLyricModel>>;

constexpr int kLineSpacing = 16;
constexpr std::chrono::milliseconds kDownloadNoticeTime{2000};

const QString kLyricNextEvent = QStringLiteral("create.flow_write.lyric_next");

bool hasWords(const QVLyricModel& line) { return !line.draft.value_or(QString()).isEmpty(); }

// Keeps the lines in the current draft and lets go of it.
void keepDraft(const Lines& lines) {
  auto& drafts = QVDraftHelper::shared();
  drafts.saveEditLyrics(lines);
  drafts.saveCurrentDraft();
  drafts.clearCurrentDraft();
}

// Throws the current draft and the flow's edited lines away.
void discardDraft() {
  QVDraftHelper::shared().removeCurrentDraft();
  auto& state = QVSongCreateHelper::shared();
  state.clearEditLyric();
  state.clearEditLyrics();
}

// "是否保存为草稿？" with "保存" and "取消"; `then` runs after either.
std::unique_ptr<AlertController> saveDraftAlert(const Lines& lines, std::function<void()> then) {
  auto alert = std::make_unique<AlertController>(QStringLiteral("是否保存为草稿？"), QString(),
                                                 AlertController::Style::Alert);
  alert->addAction({QStringLiteral("保存"), AlertAction::Style::Default, [lines, then] {
                      keepDraft(lines);
                      if (then) then();
                    }});
  alert->addAction({QStringLiteral("取消"), AlertAction::Style::Cancel, [then] {
                      discardDraft();
                      if (then) then();
                    }});
  return alert;
}

}  // namespace

QVLyricEditVC::QVLyricEditVC(QObject* parent)
    : QVLyricEditVC(QVSynthesisTask::Synthesizer{}, QVSynthesisTask::kDefaultTimeout, parent) {}

QVLyricEditVC::QVLyricEditVC(QVSynthesisTask::Synthesizer synthesizer,
                             std::chrono::milliseconds previewTimeout, QObject* parent)
    : QVBaseVC(parent), preview_(new QVSynthesisTask(std::move(synthesizer), previewTimeout, {}, this)) {
  saveDraftTimer_.setInterval(kSaveDraftInterval);
  connect(&saveDraftTimer_, &QTimer::timeout, this, [this] { saveDraft(); });
}

QVLyricEditVC::~QVLyricEditVC() {
  if (scrollViewGuard_.isNull()) return;
  for (QVLyricEditView* view : lyricEditViews_) view->setDelegate(nullptr);
  if (lyricEditProgressView_ != nullptr) lyricEditProgressView_->setDelegate(nullptr);
  if (scrollView_ != nullptr) scrollView_->setScrollDelegate(nullptr);
}

void QVLyricEditVC::viewDidLoad() {
  QVBaseVC::viewDidLoad();
  setTitle(QStringLiteral("修改歌词"));
  QWidget* root = view();
  const int width = platform::BuildSettings::current().windowWidth;
  const int top = platform::ui::kStatusBarHeight + platform::ui::kNavigationBarHeight;

  lyricEditProgressView_ =
      new QVLyricEditProgressView(QRect(0, top, width, QVLyricEditProgressView::kHeight), root);
  lyricEditProgressView_->setDelegate(this);
  lyricEditProgressView_->hide();
  new platform::ui::TapGestureRecognizer(lyricEditProgressView_, 4, [this] { autoCompleteLyrics(); });

  scrollView_ = new platform::ui::ScrollView(root);
  scrollViewGuard_ = scrollView_;
  scrollView_->setScrollDelegate(this);
  scrollView_->setAlwaysBounceVertical(true);
  scrollView_->setFrameShape(QFrame::NoFrame);
  root->installEventFilter(this);
  layOut();

  setUpRightBtnWithText(*this, QStringLiteral("下一步"), [this] { nextStep(); });
  setUpBackBtn(*this, [this] { navigationBack(); });
  loadLyrics();
  resetPreviousPlayingIndex();
}

void QVLyricEditVC::layOut() {
  QWidget* root = view();
  const QRect header = lyricEditProgressView_->geometry();
  lyricEditProgressView_->resize(root->width(), header.height());
  scrollView_->setGeometry(0, header.bottom() + 1, root->width(),
                           std::max(0, root->height() - header.bottom() - 1));
}

bool QVLyricEditVC::eventFilter(QObject* watched, QEvent* event) {
  if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize) layOut();
  return QVBaseVC::eventFilter(watched, event);
}

void QVLyricEditVC::viewWillAppear(bool animated) {
  QVBaseVC::viewWillAppear(animated);
  showDarkNavigationBar();
  // Back from the singer picker with another singer: later saves go to the
  // draft of the new tune and singer pair, not to the old one.
  const auto& singer = QVSongCreateHelper::shared().singer();
  const auto& draft = QVDraftHelper::shared().currentDraft();
  if (singer && (!draft->singer || !draft->singer->isEqual(*singer)))
    QVDraftHelper::shared().setSinger(*singer);
  showProgress();
}

void QVLyricEditVC::viewDidAppear(bool animated) {
  QVBaseVC::viewDidAppear(animated);
  QVTracker::trackBeginPageView(kPageView);
  platform::ui::Keyboard::install();
  auto& center = platform::NotificationCenter::defaultCenter();
  keyboardObservations_.push_back(center.addObserver(
      platform::ui::Keyboard::kWillShowNotification, [this](const platform::Notification& note) {
        setBottomInset(note.userInfo.value(platform::ui::Keyboard::kEndFrameKey).toRect().height());
      }));
  keyboardObservations_.push_back(
      center.addObserver(platform::ui::Keyboard::kWillHideNotification,
                         [this](const platform::Notification&) { setBottomInset(0); }));
  saveDraftTimer_.start();
  QVSongCreateHelper::shared().hasMixed = false;
}

void QVLyricEditVC::viewDidDisappear(bool animated) {
  QVBaseVC::viewDidDisappear(animated);
  QVTracker::trackEndPageView(kPageView);
  QVAudioPlayer* player = QVAudioPlayer::sharedPlayer();
  if (player->isPlaying()) player->pause();
  ProgressOverlay::dismiss();
  keyboardObservations_.clear();
  saveDraftTimer_.stop();
  cancelPreview();
  leaveWithoutClick();
}

void QVLyricEditVC::setBottomInset(double bottom) {
  // Losing the focused field while the view is torn down reports a keyboard
  // hide; by then the scroll view may be half destroyed, which the cast notices.
  auto* scroll = qobject_cast<platform::ui::ScrollView*>(scrollViewGuard_.data());
  if (scroll == nullptr) return;
  platform::ui::EdgeInsets inset = scroll->contentInset();
  inset.bottom = bottom;
  scroll->setContentInset(inset);
}

std::shared_ptr<QVDraftModel> QVLyricEditVC::takeOverStoredDraft() {
  auto& state = QVSongCreateHelper::shared();
  auto& drafts = QVDraftHelper::shared();
  auto draft = std::make_shared<QVDraftModel>();
  draft->tune = state.tune();
  draft->singer = state.singer();
  std::shared_ptr<QVDraftModel> found;
  for (const auto& stored : drafts.drafts()) {
    if (stored && stored->isEqual(*draft)) {
      found = stored;
      break;
    }
  }
  const auto& pair = found ? found : draft;
  // A fresh current draft: one left by an earlier editor may still be on
  // its way out of the store (removed, to be forgotten once written).
  drafts.clearCurrentDraft();
  drafts.currentDraft();
  if (pair->tune) drafts.setTune(*pair->tune);
  if (pair->singer) drafts.setSinger(*pair->singer);
  return found;
}

void QVLyricEditVC::loadLyrics() {
  // The pickers push this screen first and hand the creation state their
  // choice right after, in the same event; the pair is read once that is done.
  platform::onMainThreadWhileAlive(QPointer<QVLyricEditVC>(this),
                                   [](QVLyricEditVC& self) { self.readLyrics(); });
}

void QVLyricEditVC::readLyrics() {
  // The creation state and the draft store live on the main thread; only
  // reading the tune's lyric text happens on a worker.
  const auto found = takeOverStoredDraft();
  auto& state = QVSongCreateHelper::shared();
  Lines lines = state.editLyrics;
  if (lines.empty() && found) lines = found->editLyrics;
  const std::optional<QString> text = lines.empty() ? state.lyric : std::nullopt;

  QPointer<QVLyricEditVC> self(this);
  platform::dispatchGlobal([self, lines = std::move(lines), text]() mutable {
    if (lines.empty() && text) lines = QVLrcHelper::parseLyric(*text).value_or(Lines{});
    platform::onMainThreadWhileAlive(self, [lines = std::move(lines)](QVLyricEditVC& screen) mutable {
      screen.setUpLyrics(std::move(lines));
    });
  });
}

void QVLyricEditVC::setUpLyrics(Lines lines) {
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
    lineView->setUpWithLyric(line);
    y += lineView->height() + kLineSpacing;
    lineView->show();
    lyricEditViews_.push_back(lineView);
  }
  scrollView_->setContentSize(QSizeF(width, y));
}

void QVLyricEditVC::showProgress() {
  if (lyricEditProgressView_ == nullptr) return;
  const auto& singer = QVSongCreateHelper::shared().singer();
  lyricEditProgressView_->setUpWithProgress(completeEditCount_, lyrics_.size(),
                                            singer ? singer->name.value_or(QString()) : QString());
}

void QVLyricEditVC::completeEditLyricEditView(QVLyricEditView* view) {
  if (lyrics_.empty() || view == nullptr || !view->lyric()) return;
  ++completeEditCount_;
  showProgress();
  const auto& completed = view->lyric();
  if (!completed->isDuplicate) return;
  for (QVLyricEditView* twin : lyricEditViews_) {
    const auto& line = twin->lyric();
    if (line && line->isDuplicate && !hasWords(*line) && line->lyric == completed->lyric) {
      line->draft = completed->draft;
      twin->setUpWithLyric(line);
    }
  }
}

void QVLyricEditVC::uncompleteFromCompleteEdit() {
  if (completeEditCount_ == 0) return;
  --completeEditCount_;
  showProgress();
}

void QVLyricEditVC::finishEditLyricEditView(QVLyricEditView* view) {
  const auto at = std::find(lyricEditViews_.begin(), lyricEditViews_.end(), view);
  if (at == lyricEditViews_.end()) return;
  const auto next = std::find_if(at + 1, lyricEditViews_.end(),
                                 [](QVLyricEditView* below) { return !below->lyric()->hasEdit(); });
  if (next == lyricEditViews_.end()) {
    view->resignFirstResponder();
  } else {
    (*next)->becomeFirstResponder();
  }
}

void QVLyricEditVC::autoCompleteLyrics() {
  for (QVLyricEditView* lineView : lyricEditViews_) lineView->autoCompleteWithLyric(lineView->lyric());
  QVDraftHelper::shared().saveEditLyrics(lyrics_);
}

void QVLyricEditVC::changeSinger() {
  QVTracker::trackEvent(QStringLiteral("create.flow_write.lyric_singer.edit"));
  if (NavigationController* navigation = navigationController()) {
    pushViewControllerWithRoute(*navigation, kSingerEditRoute);
  }
}

bool QVLyricEditVC::checkDownloads(const QString& status, const QString& failureEvent) {
  auto& state = QVSongCreateHelper::shared();
  const bool singer = state.isSingerAvailable();
  const bool tune = state.isTuneAvailable();
  if (singer && tune) return true;
  if (!failureEvent.isEmpty()) {
    QVTracker::trackEvent(failureEvent,
                          {{QStringLiteral("result"), QStringLiteral("fail")},
                           {QStringLiteral("fail.reason"),
                            singer ? QStringLiteral("原曲未下载完") : QStringLiteral("音源库未下载完")}});
  }
  // A download that failed or never started (picked offline) would leave
  // the progress standing still.
  state.downloadMissingFiles();
  state.hasShowDownloadPregress = true;
  ProgressOverlay::showProgress(state.downloadProgress(), status);
  ProgressOverlay::dismissAfter(kDownloadNoticeTime);
  return false;
}

void QVLyricEditVC::resetListenBtnAt(std::size_t index) {
  const auto lineView = safeObjectAtIndex(lyricEditViews_, index);
  if (!lineView) return;
  const auto line = safeObjectAtIndex(lyrics_, index);
  if (line && (*line)->hasEdit()) {
    (*lineView)->listenBtn()->setSelected(false);
  } else {
    (*lineView)->listenBtn()->setEnabled(false);
  }
}

void QVLyricEditVC::lyricEditViewDidClickListenBtn(QVLyricEditView* view, Button* listenBtn) {
  QVTracker::trackEvent(QStringLiteral("create.flow_write.lyric_single.preview"));
  if (!checkDownloads(QStringLiteral("歌手语音库下载中，请稍后再试听…"), QString())) return;
  if (isCreating_) return;

  const auto at = std::find(lyricEditViews_.begin(), lyricEditViews_.end(), view);
  const std::size_t index = at == lyricEditViews_.end() ? kNoLine : std::size_t(at - lyricEditViews_.begin());
  resetListenBtnAt(previousPlayingIndex_);
  QVAudioPlayer::sharedPlayer()->stop();
  listenBtn->setSelected(false);
  if (index == previousPlayingIndex_) {
    resetPreviousPlayingIndex();
    return;
  }

  listenBtn->setEnabled(false);
  listenBtn->setSelected(true);
  isCreating_ = true;
  previousPlayingIndex_ = index;
  const auto line = safeObjectAtIndex(lyrics_, index);
  if (!line) {
    isCreating_ = false;
    return;
  }
  if (!(*line)->characterMatch()) {
    isCreating_ = false;
    ProgressOverlay::showError(QStringLiteral("歌词只能是中文"));
    return;
  }

  preview_->start(
      QVSynthesisRequests::lineRequest(QVSongCreateHelper::shared(), **line),
      [this, index](const QVSynthesisTask::Outcome& outcome) { previewFinished(index, outcome); });
}

void QVLyricEditVC::previewFinished(std::size_t index, const QVSynthesisTask::Outcome& outcome) {
  isCreating_ = false;
  const auto lineView = safeObjectAtIndex(lyricEditViews_, index);
  if (!lineView) return;
  Button* listenBtn = (*lineView)->listenBtn();
  if (outcome.result != QVSynthesisTask::Result::Succeeded) {
    listenBtn->setEnabled(true);
    listenBtn->setSelected(false);
    return;
  }
  if (navigationController() == nullptr) return;
  auto audio = std::make_shared<QVFileModel>();
  audio->url = outcome.path;
  QVAudioPlayer* player = QVAudioPlayer::sharedPlayer();
  player->setUpWithAudio(audio);
  player->setDelegate(this);
  player->play();
  // Stays selected while the line plays.
  listenBtn->setEnabled(true);
}

void QVLyricEditVC::cancelPreview() {
  if (!preview_->isRunning()) return;
  preview_->cancel();
  isCreating_ = false;
  if (const auto lineView = safeObjectAtIndex(lyricEditViews_, previousPlayingIndex_)) {
    (*lineView)->listenBtn()->setEnabled(true);
    (*lineView)->listenBtn()->setSelected(false);
  }
}

void QVLyricEditVC::audioPlayerDidFinishPlaying(QVAudioPlayer* /*player*/) {
  resetListenBtnAt(previousPlayingIndex_);
  resetPreviousPlayingIndex();
}

void QVLyricEditVC::failNextStep(const QString& reason) {
  QVTracker::trackEvent(kLyricNextEvent, {{QStringLiteral("result"), QStringLiteral("fail")},
                                          {QStringLiteral("fail.reason"), reason}});
}

void QVLyricEditVC::nextStep() {
  if (!checkDownloads(QStringLiteral("歌手语音库下载中，请稍后…"), kLyricNextEvent)) return;
  QVAudioPlayer::sharedPlayer()->stop();
  for (const auto& line : lyrics_) {
    if (!hasWords(*line)) {
      ProgressOverlay::showError(QStringLiteral("您还未填完词"));
      failNextStep(QStringLiteral("还未填完词"));
      return;
    }
    if (!line->hasEdit() && !line->lengthMatch()) {
      ProgressOverlay::showError(QStringLiteral("歌词长度不一致"));
      failNextStep(QStringLiteral("歌词长度不一致"));
      return;
    }
    if (!line->characterMatch()) {
      ProgressOverlay::showError(QStringLiteral("歌词只能是中文"));
      failNextStep(QStringLiteral("歌词中有英文"));
      return;
    }
  }
  QVTracker::trackEvent(kLyricNextEvent, {{QStringLiteral("result"), QStringLiteral("success")}});
  QString words;
  for (const auto& line : lyrics_) words += line->draft.value_or(QString());
  auto& state = QVSongCreateHelper::shared();
  state.editLyric = words;
  state.editLyrics = lyrics_;
  if (NavigationController* navigation = navigationController())
    pushViewControllerWithRoute(*navigation, kCoverRoute);
}

void QVLyricEditVC::saveDraft() {
  if (completeEditCount_ > 0) QVDraftHelper::shared().saveEditLyrics(lyrics_);
}

void QVLyricEditVC::navigationBack() {
  QPointer<NavigationController> navigation = navigationController();
  const auto pop = [this, navigation] {
    backFromClick_ = true;
    if (navigation) ::navigationBack(*navigation);
  };
  if (completeEditCount_ == 0) {
    discardDraft();
    pop();
    return;
  }
  QPointer<QVLyricEditVC> self(this);
  auto alert = saveDraftAlert(lyrics_, [self, pop] {
    if (self) pop();
  });
  if (presentScreen(alert.get(), true)) alert.release();
}

// Left by the swipe-back gesture or a pop to the first screen: the same
// choice as the back button, without popping. The screen is on its way out,
// so the alert goes over the window's frontmost screen and keeps no link to it.
void QVLyricEditVC::leaveWithoutClick() {
  if (backFromClick_ || navigationController() != nullptr) return;
  if (completeEditCount_ == 0) {
    discardDraft();
    return;
  }
  platform::ui::Window* window = platform::ui::Window::keyWindow();
  platform::ui::ScreenController* front = window != nullptr ? window->topPresentedScreen() : nullptr;
  if (front == nullptr) {
    keepDraft(lyrics_);
    return;
  }
  auto alert = saveDraftAlert(lyrics_, nullptr);
  if (front->presentScreen(alert.get(), true)) alert.release();
}

void QVLyricEditVC::scrollViewWillBeginDragging(platform::ui::ScrollView& /*scrollView*/) {
  QWidget* focused = QApplication::focusWidget();
  if (focused != nullptr && view()->isAncestorOf(focused)) focused->clearFocus();
}
