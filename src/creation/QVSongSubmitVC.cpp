/*
 * Builds the submit screen: a scroll view holding a one-line name field, a taller introduction
 * field and a "发布" button. Pressing the button checks sign-in, then whether a publication is
 * running, then whether the name is empty, in that order. It then hands the name and introduction
 * to the creation flow's publish along with static handlers. The outcome handler holds only a
 * guarded pointer to the navigation controller, never the screen, so a publication that ends after
 * the screen is gone is still tracked and shown. On success the navigation stack becomes its first
 * screen plus the new song's page.
 */
#include "creation/QVSongSubmitVC.h"

#include "creation/QVCreationFlow.h"
#include "model/QVSongModel.h"
#include "platform/BuildSettings.h"
#include "platform/ui/Metrics.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ScrollView.h"
#include "screens/QVBarButtons.h"
#include "screens/QVRouting.h"
#include "screens/QVSignInGate.h"
#include "screens/QVSongPage.h"
#include "screens/QVStyle.h"
#include "screens/Routes.h"
#include "screens/ScreenRouter.h"
#include "services/QVQiniuUploadHelper.h"
#include "services/QVRateHelper.h"
#include "services/QVTracker.h"

#include <QPlainTextEdit>
#include <QPointer>

#include <algorithm>

using platform::ui::ProgressOverlay;

namespace {

const QString kSubmitNextEvent = QStringLiteral("create.flow_fill.info_next");
constexpr int kFieldInset = 12;

// A field too low for a line and the inset above and below it centres the
// line instead, so the words are never cut off at the bottom.
QPlainTextEdit* textView(QWidget* parent, const QString& placeholder, const QRect& frame) {
  auto* view = new QPlainTextEdit(parent);
  view->setGeometry(frame);
  view->setPlaceholderText(placeholder);
  view->setAccessibleName(placeholder);
  view->setFont(QVStyle::font(16));
  view->setFrameShape(QFrame::NoFrame);
  view->document()->setDocumentMargin(0);
  const int border = 1;
  const int lineHeight = view->fontMetrics().height();
  const int vertical = std::clamp((frame.height() - 2 * border - lineHeight) / 2, 0, kFieldInset - border);
  view->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; color: %1; border: %2px solid "
                                     "rgb(220, 220, 220); border-radius: 5px; padding: %3px %4px; }")
                          .arg(QVStyle::kDarkGrayColor.name())
                          .arg(border)
                          .arg(vertical)
                          .arg(kFieldInset - border));
  // The placeholder colour is set through the palette; the style sheet above sets only the typed
  // text's colour.
  QPalette palette = view->palette();
  palette.setColor(QPalette::PlaceholderText, QVStyle::kLightGrayColor);
  view->setPalette(palette);
  return view;
}

// Every failed press is tracked under the same event as a success, told apart by "result" and
// carrying the reason.
void trackFailure(const QString& reason) {
  QVTracker::trackEvent(kSubmitNextEvent, {{QStringLiteral("result"), QStringLiteral("fail")},
                                           {QStringLiteral("fail.reason"), reason}});
}

}  // namespace

QVSongSubmitVC::QVSongSubmitVC(QObject* parent) : QVBaseVC(parent) {}

QVSongSubmitVC::QVSongSubmitVC(std::shared_ptr<QVCreationFlow> flow, QObject* parent) : QVBaseVC(parent) {
  setCreationFlow(std::move(flow));
}

// Reads the cover key the flow's publisher keeps. The key stays set after its attempt ends, as
// long as the song keeps that cover.
const std::optional<QString>& QVSongSubmitVC::imageUrl() const {
  return creationFlow()->publisher().coverKey();
}

const std::optional<QString>& QVSongSubmitVC::mediaUrl() const {
  return creationFlow()->publisher().audioKey();
}

bool QVSongSubmitVC::isCreating() const { return creationFlow()->isPublishing(); }

void QVSongSubmitVC::viewDidLoad() {
  QVBaseVC::viewDidLoad();
  setTitle(QStringLiteral("完善信息"));
  const int width = platform::BuildSettings::current().windowWidth;
  auto* scrollView = new platform::ui::ScrollView(view());
  scrollView->setFrameShape(QFrame::NoFrame);
  scrollView->setAlwaysBounceVertical(true);
  scrollView->setGeometry(0, 0, width, platform::BuildSettings::current().windowHeight);
  // The top inset is the status bar plus the navigation bar, so the first field sits below both
  // bars.
  scrollView->setContentInset(
      {double(platform::ui::kStatusBarHeight + platform::ui::kNavigationBarHeight), 0, 0, 0});
  scrollView->setContentOffset(scrollView->minimumOffset());
  QWidget* content = scrollView->contentView();
  titleTextView_ = textView(content, QStringLiteral("歌曲名"), QRect(16, 16, width - 32, 42));
  titleTextView_->setObjectName(QStringLiteral("titleTextView"));
  titleTextView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // QRect::bottom() is the last row inside the rectangle, so the + 1 gives the edge, and the
  // introduction starts 8 below the name field.
  introTextView_ = textView(content, QStringLiteral("简介"),
                            QRect(16, titleTextView_->geometry().bottom() + 1 + 8, width - 32, 200));
  introTextView_->setObjectName(QStringLiteral("introTextView"));
  // The content ends 16 below the introduction field, so scrolling can bring that field fully into
  // view.
  scrollView->setContentSize(QSizeF(width, introTextView_->geometry().bottom() + 1 + 16));
  setUpRightBtnWithText(*this, QStringLiteral("发布"), [this] { submitBtnPressed(); });
}

void QVSongSubmitVC::viewWillAppear(bool animated) {
  QVBaseVC::viewWillAppear(animated);
  showDarkNavigationBar();
  // Runs on each appearance, so coming back to the screen puts the cursor in the name field again.
  titleTextView_->setFocus();
}

void QVSongSubmitVC::viewDidAppear(bool animated) {
  QVBaseVC::viewDidAppear(animated);
  // Paired with the end in viewDidDisappear, so each visit counts as one page view.
  QVTracker::trackBeginPageView(kPageView);
}

void QVSongSubmitVC::viewDidDisappear(bool animated) {
  QVBaseVC::viewDidDisappear(animated);
  QVTracker::trackEndPageView(kPageView);
}

// A user who does not pass the sign-in gate is tracked as a failure before false is returned.
bool QVSongSubmitVC::isLogin() {
  if (passSignInGate(*this)) return true;
  trackFailure(QStringLiteral("未登录"));
  return false;
}

void QVSongSubmitVC::submitBtnPressed() {
  // Sign-in is checked first, so an unsigned press is tracked even while a publication runs; a
  // press during a publication does nothing else.
  if (!isLogin() || isCreating()) return;
  // Only an empty name is refused. The text is passed on exactly as typed.
  if (titleTextView_->toPlainText().isEmpty()) {
    trackFailure(QStringLiteral("未填写歌曲名"));
    ProgressOverlay::showError(QStringLiteral("请填写歌曲名"));
    titleTextView_->setFocus();
    return;
  }
  // Neither handler captures the screen, only the navigation controller behind a QPointer, which
  // becomes null once that controller is destroyed.
  creationFlow()->publish(titleTextView_->toPlainText(), introTextView_->toPlainText(),
                          &QVSongSubmitVC::showProgress,
                          [navigation = QPointer<platform::ui::NavigationController>(navigationController())](
                              const QVSongPublisher::Outcome& outcome) { showOutcome(navigation, outcome); });
}

void QVSongSubmitVC::showProgress(const QVSongPublisher::Progress& progress) {
  switch (progress.stage) {
    case QVSongPublisher::Stage::PreparingUploads:
      ProgressOverlay::showStatus(QStringLiteral("准备上传..."));
      return;
    case QVSongPublisher::Stage::UploadingAudio:
      // The fraction is that of the audio upload alone; the other two stages show only a status
      // line.
      ProgressOverlay::showProgress(progress.fraction, QVQiniuUploadHelper::kUploadingStatus);
      return;
    case QVSongPublisher::Stage::Publishing:
      ProgressOverlay::showStatus(QStringLiteral("正在发布..."));
      return;
  }
}

void QVSongSubmitVC::showOutcome(const QPointer<platform::ui::NavigationController>& navigation,
                                 const QVSongPublisher::Outcome& outcome) {
  if (const auto* failure = std::get_if<QVSongPublisher::Failure>(&outcome)) {
    // A failure without a reason, such as a reply with no song id, is shown but not tracked.
    if (failure->reason) trackFailure(*failure->reason);
    ProgressOverlay::showError(failure->shown);
    return;
  }
  // Any outcome other than a failure holds the published song, which the publisher gives only when
  // it has an id.
  published(navigation, std::get<std::shared_ptr<QVSongModel>>(outcome));
}

// Every creation screen of the stack the song was published from goes,
// whichever of them shows by now.
void QVSongSubmitVC::published(const QPointer<platform::ui::NavigationController>& navigation,
                               const std::shared_ptr<QVSongModel>& song) {
  // The success is tracked and shown even when the navigation controller is gone; the stack, the
  // song count and the rate alert need it.
  QVTracker::trackEvent(kSubmitNextEvent, {{QStringLiteral("result"), QStringLiteral("success")}});
  ProgressOverlay::showSuccess(QStringLiteral("创建成功"));
  if (navigation) {
    // The new stack keeps only the first screen, so every creation screen above it goes, whichever
    // one shows now.
    QList<platform::ui::ScreenController*> stack{navigation->screens().value(0)};
    auto page = ScreenRouter::shared().screenForRoute(Routes::publishedSong(*song->_id));
    // When the route does not yield a song page, the stack becomes the first screen alone.
    if (auto* songPage = dynamic_cast<QVSongPage*>(page.get())) {
      songPage->setSong(song);
      setUpBackBtn(*page, [navigation] {
        if (navigation) navigationBack(*navigation);
      });
      // release() gives up the smart pointer's hold, so the page is not destroyed when `page` goes
      // out of scope.
      stack.append(page.release());
    }
    navigation->setScreens(stack, true);
    QVRateHelper::shared().addSongCount();
    if (QVRateHelper::shared().shouldShowRateAlert()) QVRateHelper::shared().showRateAlertFromVC(navigation);
  }
}
