/*
 * Drives the profile form screen. It builds a keyboard-avoiding scroll view that holds a
 * QVUserEditView, and it lets the user pick a portrait from the album or the camera. It then
 * checks the form and hands it to a QVProfileCompletion. That completion can outlive the screen,
 * so callbacks reach the screen only through QPointer. Both views are made lazily, and a memory
 * warning removes the form while the screen is off screen.
 */
#include "social/QVUserEditVC.h"

#include "platform/BuildSettings.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/Metrics.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ScrollView.h"
#include "screens/QVBarButtons.h"
#include "screens/QVImages.h"
#include "services/QVTracker.h"
#include "social/QVProfileCompletion.h"
#include "social/QVScreenSupport.h"
#include "social/QVSocialResources.h"

#include <QRegularExpression>

using platform::ui::AlertAction;
using platform::ui::AlertController;
using platform::ui::ImagePicker;
using platform::ui::ProgressOverlay;

namespace {

const QString kNoCameraText = QStringLiteral("没有可用的相机");

}  // namespace

// Points at the shared completion unless setProfileCompletion replaces it.
QVUserEditVC::QVUserEditVC(QObject* parent) : QVBaseVC(parent), completion_(&QVProfileCompletion::shared()) {
  QVSocialResources::load();
}

// Asks the completion, so a submit started by another screen on the same shared completion also
// counts here.
bool QVUserEditVC::isSubmitting() const { return completion_->isSubmitting(); }

bool QVUserEditVC::isValidNickname(const QString& nickname) {
  // Built once. anchoredPattern makes the whole nickname match, so "ab c" fails on the space and a
  // 17-character name fails on length.
  static const QRegularExpression rule(QRegularExpression::anchoredPattern(
      QStringLiteral("[a-zA-Z0-9\\x{1100}-\\x{11ff}\\x{3040}-\\x{30ff}\\x{31f0}-\\x{31ff}\\x{3130}-\\x{318f}"
                     "\\x{4e00}-\\x{9fbf}\\x{ac00}-\\x{d7af}]{1,16}")));
  return rule.match(nickname).hasMatch();
}

platform::ui::ScrollView* QVUserEditVC::keyboardAvoidingScrollView() {
  // Made without a parent; viewDidLoad parents it to the view.
  if (!keyboardAvoidingScrollView_) keyboardAvoidingScrollView_ = new platform::ui::ScrollView;
  return keyboardAvoidingScrollView_;
}

QVUserEditView* QVUserEditVC::userInfoEditView() {
  if (!userInfoEditView_) {
    // Made inside the scroll view's content and sized to the content size at this moment, which
    // viewDidLoad sets before asking for the form.
    userInfoEditView_ = new QVUserEditView(keyboardAvoidingScrollView()->contentView());
    userInfoEditView_->setDelegate(this);
    const QSizeF size = keyboardAvoidingScrollView()->contentSize();
    userInfoEditView_->setGeometry(0, 0, qRound(size.width()), qRound(size.height()));
    userInfoEditView_->show();
  }
  return userInfoEditView_;
}

void QVUserEditVC::viewDidLoad() {
  QVBaseVC::viewDidLoad();
  const int width = platform::BuildSettings::current().windowWidth;
  const int height = platform::BuildSettings::current().windowHeight;
  platform::ui::ScrollView* scroll = keyboardAvoidingScrollView();
  scroll->setParent(view());
  scroll->setGeometry(0, 0, width, height);
  // The content leaves out the status and navigation bars: a window height of 800 with bars of 20
  // and 44 gives a content height of 736.
  scroll->setContentSize(
      QSizeF(width, height - platform::ui::kStatusBarHeight - platform::ui::kNavigationBarHeight));
  scroll->setStyleSheet(QStringLiteral("background: transparent;"));
  scroll->show();
  // Makes the form now, after the content size is set.
  userInfoEditView();
  setTitle(QStringLiteral("填写资料"));
  const QPixmap back = QVImages::named(QStringLiteral("global_nav_back"));
  setUpLeftBtnWithImage(*this, back, back, [this] {
    backBtnClick();
  })->setAccessibleName(QStringLiteral("返回"));
  setUpRightBtnWithText(*this, QStringLiteral("确认"), [this] { submit(); });
}

void QVUserEditVC::viewDidAppear(bool /*animated*/) { QVTracker::trackBeginPageView(pageView()); }

void QVUserEditVC::viewDidDisappear(bool /*animated*/) { QVTracker::trackEndPageView(pageView()); }

// The scroll view stays; the form is made afresh, empty, with the view.
void QVUserEditVC::didReceiveMemoryWarning() {
  // Only a loaded view that is off screen is dropped.
  if (!isViewLoaded() || isViewInWindow()) return;
  // Detached first, so unloading the view does not take the scroll view with it.
  keyboardAvoidingScrollView()->setParent(nullptr);
  // The QPointer turns null when the form is deleted, so the next userInfoEditView call builds a
  // new, empty form.
  delete userInfoEditView_.data();
  unloadView();
}

void QVUserEditVC::uploadPortraitButtonClick(QVUserEditView& /*view*/) {
  auto* sheet = new AlertController(QString(), QString(), AlertController::Style::ActionSheet);
  sheet->addAction({QStringLiteral("取消"), AlertAction::Style::Cancel, {}});
  // The sheet's actions may run after the screen is gone; the QPointer makes them do nothing then.
  const QPointer<QVUserEditVC> screen(this);
  sheet->addAction({QStringLiteral("相册"), AlertAction::Style::Default, [screen] {
                      if (screen) screen->pickPortrait(false);
                    }});
  sheet->addAction({QStringLiteral("拍照"), AlertAction::Style::Default, [screen] {
                      if (screen) screen->pickPortrait(true);
                    }});
  // If the sheet cannot be presented, it is deleted here.
  if (!presentScreen(sheet, true)) delete sheet;
}

void QVUserEditVC::pickPortrait(bool fromCamera) {
  const auto picker = ImagePicker::shared();
  ImagePicker::Request request;
  request.allowsEditing = true;
  if (fromCamera) {
    request.sourceType = ImagePicker::SourceType::Camera;
    request.cameraDevice = ImagePicker::CameraDevice::Front;
    // Only the camera source is checked; the album goes straight to the picker.
    if (!picker->isSourceTypeAvailable(request.sourceType)) {
      ProgressOverlay::showError(kNoCameraText);
      return;
    }
  }
  picker->pick(*this, request,
               [screen = QPointer<QVUserEditVC>(this)](std::optional<ImagePicker::Result> result) {
                 // A cancelled pick gives no result and leaves the current portrait.
                 if (screen && result) screen->userInfoEditView()->setPortraitImage(result->editedImage);
               });
}

void QVUserEditVC::submit() {
  // Taps on "确认" while a submit runs are ignored.
  if (isSubmitting()) return;
  QVUserEditView* form = userInfoEditView();
  // Checks run in order: portrait, nickname, gender. The first one that fails is tracked and
  // shown, and the checks after it do not run.
  if (form->portraitImage().isNull()) {
    QVProfileCompletion::trackFailure(QStringLiteral("头像未上传"));
    ProgressOverlay::showError(QStringLiteral("请上传头像"));
    return;
  }
  if (!isValidNickname(form->nickname())) {
    QVProfileCompletion::trackFailure(QStringLiteral("昵称未填写"));
    ProgressOverlay::showError(QStringLiteral("昵称不合规范"));
    return;
  }
  if (form->gender() == QVUserEditView::GenderNone) {
    QVProfileCompletion::trackFailure(QStringLiteral("性别未选择"));
    ProgressOverlay::showError(QStringLiteral("请选择性别"));
    return;
  }
  // The overlay stays until the outcome replaces it with an error or dismisses it.
  ProgressOverlay::show();
  // Any gender that is not GenderWoman (GenderNone has been ruled out) is sent as GenderMan.
  const quint64 gender =
      form->gender() == QVUserEditView::GenderWoman ? QVUserEditView::GenderWoman : QVUserEditView::GenderMan;
  // Shown whether or not the screen is still there.
  completion_->submit({form->portraitImage(), form->nickname(), gender},
                      [screen = QPointer<QVUserEditVC>(this)](const QVProfileCompletion::Outcome& outcome) {
                        // On failure the overlay shows the error and the screen stays open for
                        // another try.
                        if (outcome) {
                          ProgressOverlay::showError(outcome->shown);
                          return;
                        }
                        ProgressOverlay::dismiss();
                        // On success the screen's stack closes, but only if the screen still
                        // exists.
                        if (screen) screen->backBtnClick();
                      });
}

// Closes the whole stack the screen is in, or the screen itself when it is in none.
void QVUserEditVC::backBtnClick() { dismissOwnStack(*this); }
