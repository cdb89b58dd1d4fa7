#include "creation/QVSongSubmitVC.h"

#include "creation/QVSongCreateAPI.h"
#include "making/QVDraftHelper.h"
#include "making/QVSongCreateHelper.h"
#include "model/QVLrcHelper.h"
#include "model/QVSongModel.h"
#include "platform/BuildSettings.h"
#include "platform/Dispatch.h"
#include "platform/ui/Metrics.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ScrollView.h"
#include "services/QVQiniuUploadHelper.h"
#include "services/QVRateHelper.h"
#include "services/QVTracker.h"
#include "ui/QVBarButtons.h"
#include "ui/QVRouting.h"
#include "ui/QVSignInGate.h"
#include "ui/QVSongPage.h"
#include "ui/QVStyle.h"
#include "ui/ScreenRouter.h"

#include <QFileInfo>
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
  QPalette palette = view->palette();
  palette.setColor(QPalette::PlaceholderText, QVStyle::kLightGrayColor);
  view->setPalette(palette);
  return view;
}

void trackFailure(const QString& reason) {
  QVTracker::trackEvent(kSubmitNextEvent, {{QStringLiteral("result"), QStringLiteral("fail")},
                                           {QStringLiteral("fail.reason"), reason}});
}

}  // namespace

QVSongSubmitVC::QVSongSubmitVC(QObject* parent) : QVSongSubmitVC(QVQiniuUploadHelper::shared(), parent) {}

QVSongSubmitVC::QVSongSubmitVC(const QVQiniuUploadHelper& uploader, QObject* parent)
    : QVBaseVC(parent), uploader_(uploader) {}

void QVSongSubmitVC::viewDidLoad() {
  QVBaseVC::viewDidLoad();
  setTitle(QStringLiteral("完善信息"));
  const int width = platform::BuildSettings::current().windowWidth;
  auto* scrollView = new platform::ui::ScrollView(view());
  scrollView->setFrameShape(QFrame::NoFrame);
  scrollView->setAlwaysBounceVertical(true);
  scrollView->setGeometry(0, 0, width, platform::BuildSettings::current().windowHeight);
  scrollView->setContentInset(
      {double(platform::ui::kStatusBarHeight + platform::ui::kNavigationBarHeight), 0, 0, 0});
  scrollView->setContentOffset(scrollView->minimumOffset());
  QWidget* content = scrollView->contentView();
  titleTextView_ = textView(content, QStringLiteral("歌曲名"), QRect(16, 16, width - 32, 42));
  titleTextView_->setObjectName(QStringLiteral("titleTextView"));
  titleTextView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  introTextView_ = textView(content, QStringLiteral("简介"),
                            QRect(16, titleTextView_->geometry().bottom() + 1 + 8, width - 32, 200));
  introTextView_->setObjectName(QStringLiteral("introTextView"));
  scrollView->setContentSize(QSizeF(width, introTextView_->geometry().bottom() + 1 + 16));
  setUpRightBtnWithText(*this, QStringLiteral("发布"), [this] { submitBtnPressed(); });
}

void QVSongSubmitVC::viewWillAppear(bool animated) {
  QVBaseVC::viewWillAppear(animated);
  showDarkNavigationBar();
  titleTextView_->setFocus();
}

void QVSongSubmitVC::viewDidAppear(bool animated) {
  QVBaseVC::viewDidAppear(animated);
  QVTracker::trackBeginPageView(kPageView);
}

void QVSongSubmitVC::viewDidDisappear(bool animated) {
  QVBaseVC::viewDidDisappear(animated);
  QVTracker::trackEndPageView(kPageView);
}

bool QVSongSubmitVC::isLogin() {
  if (passSignInGate(*this)) return true;
  trackFailure(QStringLiteral("未登录"));
  return false;
}

void QVSongSubmitVC::submitBtnPressed() {
  if (!isLogin() || isCreating_) return;
  if (titleTextView_->toPlainText().isEmpty()) {
    trackFailure(QStringLiteral("未填写歌曲名"));
    ProgressOverlay::showError(QStringLiteral("请填写歌曲名"));
    titleTextView_->setFocus();
    return;
  }
  isCreating_ = true;
  ++attempt_;
  shownFailure_.reset();
  upload();
}

void QVSongSubmitVC::upload() {
  const quint64 attempt = attempt_;
  if (imageUrl_ && mediaUrl_) {
    uploadSuccess(attempt);
    return;
  }
  const auto& state = QVSongCreateHelper::shared();
  // Only the whole-song mix is published: a song whose mix is missing or
  // unfinished is not uploaded at all.
  const bool mixed =
      state.hasMixed && state.audio && state.audio->url && QFileInfo(*state.audio->url).isFile();
  if (!mediaUrl_ && !mixed) {
    failed(QStringLiteral("歌曲未合成"), QStringLiteral("歌曲还在合成中，请稍后再发布"));
    return;
  }
  ProgressOverlay::showStatus(QStringLiteral("准备上传..."));
  // Answers may come on a worker thread; each is taken on the main thread,
  // and only for the attempt it belongs to.
  QPointer<QVSongSubmitVC> self(this);
  const auto onMain = [self](std::function<void(QVSongSubmitVC&)> work) {
    platform::onMainThreadWhileAlive(self, std::move(work));
  };
  const auto failure = [onMain, attempt](const QVAPIError& error) {
    onMain([attempt, error](QVSongSubmitVC& screen) { screen.uploadFailed(attempt, error); });
  };
  if (!imageUrl_) {
    uploader_.uploadImage(
        requests_, state.coverImage, kPictureBucket,
        [onMain, attempt](const QString& key) {
          onMain([attempt, key](QVSongSubmitVC& screen) {
            // A stored file counts for later attempts too.
            if (!screen.imageUrl_) screen.imageUrl_ = key;
            screen.uploadSuccess(attempt);
          });
        },
        failure);
  }
  if (!mediaUrl_) {
    uploader_.uploadAudioWithPath(
        requests_, *state.audio->url, kMediaBucket,
        [onMain, attempt](const QString& key) {
          onMain([attempt, key](QVSongSubmitVC& screen) {
            // A stored file counts for later attempts too.
            if (!screen.mediaUrl_) screen.mediaUrl_ = key;
            screen.uploadSuccess(attempt);
          });
        },
        failure);
  }
}

void QVSongSubmitVC::uploadSuccess(quint64 attempt) {
  showFailureAgainAfterLateUpload(attempt);
  if (attempt == attempt_ && isCreating_ && imageUrl_ && mediaUrl_) submit(attempt);
}

// The attempt ends at its first failure; the other upload's key, when it
// arrives, is still kept for the next attempt.
void QVSongSubmitVC::uploadFailed(quint64 attempt, const QVAPIError& error) {
  showFailureAgainAfterLateUpload(attempt);
  if (attempt != attempt_ || !isCreating_) return;
  const QString description = error.description();
  failed(description, description.isEmpty() ? QVQiniuUploadHelper::kUploadFailedStatus : description);
}

// The audio upload shows its progress itself. When it outlives an attempt
// that failed, its progress covers that failure, and would stay up once it
// ends: its end shows the failure again.
void QVSongSubmitVC::showFailureAgainAfterLateUpload(quint64 attempt) {
  if (attempt == attempt_ || isCreating_ || !shownFailure_) return;
  if (ProgressOverlay::isShowing() && ProgressOverlay::current()->kind() == ProgressOverlay::Kind::Progress)
    ProgressOverlay::showError(*shownFailure_);
}

void QVSongSubmitVC::failed(const QString& reason, const QString& shown) {
  isCreating_ = false;
  shownFailure_ = shown;
  // A new press starts a new attempt; answers still under way are dropped.
  ++attempt_;
  trackFailure(reason);
  ProgressOverlay::showError(shown);
}

void QVSongSubmitVC::submit(quint64 attempt) {
  ProgressOverlay::showStatus(QStringLiteral("正在发布..."));
  const auto& state = QVSongCreateHelper::shared();
  auto api = std::make_shared<QVSongCreateAPI>();
  api->_name = titleTextView_->toPlainText();
  api->intro = introTextView_->toPlainText();
  api->coverPath = imageUrl_;
  api->audioPath = mediaUrl_;
  if (state.singer()) api->singerId = state.singer()->_id;
  if (state.tune()) api->tuneId = state.tune()->_id;
  api->eventId = state.eventId;
  api->lrc = QVLrcHelper::buildLrcWithLyrics(state.editLyrics);
  QPointer<QVSongSubmitVC> self(this);
  api->setCompletionHandler([self, attempt](const QVMappedResponse& response) {
    auto song = response.object<QVSongModel>();
    platform::onMainThreadWhileAlive(
        self, [attempt, song](QVSongSubmitVC& screen) { screen.published(attempt, song); });
  });
  api->setErrorHandler([self, attempt](const QVAPIError& error) {
    platform::onMainThreadWhileAlive(self, [attempt, error](QVSongSubmitVC& screen) {
      if (attempt != screen.attempt_ || !screen.isCreating_) return;
      screen.failed(error.description(), error.description());
    });
  });
  requests_.send(api);
}

void QVSongSubmitVC::published(quint64 attempt, const std::shared_ptr<QVSongModel>& song) {
  if (attempt != attempt_ || !isCreating_) return;
  if (!song || !song->_id) {
    isCreating_ = false;
    ++attempt_;
    ProgressOverlay::showError(QStringLiteral("创建失败"));
    return;
  }
  isCreating_ = false;
  QVTracker::trackEvent(kSubmitNextEvent, {{QStringLiteral("result"), QStringLiteral("success")}});
  ProgressOverlay::showSuccess(QStringLiteral("创建成功"));

  QPointer<platform::ui::NavigationController> navigation = navigationController();
  if (navigation) {
    QList<platform::ui::ScreenController*> stack{navigation->screens().value(0)};
    auto page = ScreenRouter::shared().screenForRoute(QStringLiteral("/song/%1/?isCreate=1").arg(*song->_id));
    if (auto* songPage = dynamic_cast<QVSongPage*>(page.get())) {
      songPage->setSong(song);
      setUpBackBtn(*page, [navigation] {
        if (navigation) navigationBack(*navigation);
      });
      stack.append(page.release());
    }
    navigation->setScreens(stack, true);
    QVRateHelper::shared().addSongCount();
    if (QVRateHelper::shared().shouldShowRateAlert()) QVRateHelper::shared().showRateAlertFromVC(navigation);
  }
  QVSongCreateHelper::shared().clear();
  QVDraftHelper::shared().removeCurrentDraft();
}
