#include "social/QVUserEditVC.h"

#include "model/QVUserModel.h"
#include "platform/BuildSettings.h"
#include "platform/Dispatch.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/Metrics.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ScrollView.h"
#include "services/QVQiniuUploadHelper.h"
#include "services/QVTracker.h"
#include "social/QVScreenSupport.h"
#include "social/QVSocialResources.h"
#include "social/QVUserEditAPI.h"
#include "ui/QVBarButtons.h"
#include "ui/QVImages.h"

#include <QRegularExpression>

using platform::ui::AlertAction;
using platform::ui::AlertController;
using platform::ui::ImagePicker;
using platform::ui::ProgressOverlay;

namespace {

const QString kProfileNextEvent = QStringLiteral("login.flow_fill.info_next");
const QString kNoCameraText = QStringLiteral("没有可用的相机");

void trackProfileFailure(const QString& reason) {
  QVTracker::trackEvent(kProfileNextEvent, {{QStringLiteral("result"), QStringLiteral("fail")},
                                            {QStringLiteral("fail.reason"), reason}});
}

// The answer becomes the signed-in user; what it leaves out of the session
// comes from the stored user, so completing a profile never signs out.
void storeCompletedUser(const std::shared_ptr<QVUserModel>& answer) {
  answer->isNew = false;
  if (const auto stored = QVUserModel::currentUser()) {
    if (!answer->token) answer->token = stored->token;
    if (answer->expire == 0) answer->expire = stored->expire;
  }
  QVUserModel::saveCurrentUser(answer);
}

}  // namespace

QVUserEditVC::QVUserEditVC(QObject* parent)
    : QVBaseVC(parent), uploadHelper_(&QVQiniuUploadHelper::shared()) {
  QVSocialResources::load();
}

bool QVUserEditVC::isValidNickname(const QString& nickname) {
  static const QRegularExpression rule(QRegularExpression::anchoredPattern(
      QStringLiteral("[a-zA-Z0-9\\x{1100}-\\x{11ff}\\x{3040}-\\x{30ff}\\x{31f0}-\\x{31ff}\\x{3130}-\\x{318f}"
                     "\\x{4e00}-\\x{9fbf}\\x{ac00}-\\x{d7af}]{1,16}")));
  return rule.match(nickname).hasMatch();
}

platform::ui::ScrollView* QVUserEditVC::keyboardAvoidingScrollView() {
  if (!keyboardAvoidingScrollView_) keyboardAvoidingScrollView_ = new platform::ui::ScrollView;
  return keyboardAvoidingScrollView_;
}

QVUserEditView* QVUserEditVC::userInfoEditView() {
  if (!userInfoEditView_) {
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
  scroll->setContentSize(
      QSizeF(width, height - platform::ui::kStatusBarHeight - platform::ui::kNavigationBarHeight));
  scroll->setStyleSheet(QStringLiteral("background: transparent;"));
  scroll->show();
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
  if (!isViewLoaded() || isViewInWindow()) return;
  keyboardAvoidingScrollView()->setParent(nullptr);
  delete userInfoEditView_.data();
  unloadView();
}

void QVUserEditVC::uploadPortraitButtonClick(QVUserEditView& /*view*/) {
  auto* sheet = new AlertController(QString(), QString(), AlertController::Style::ActionSheet);
  sheet->addAction({QStringLiteral("取消"), AlertAction::Style::Cancel, {}});
  const QPointer<QVUserEditVC> screen(this);
  sheet->addAction({QStringLiteral("相册"), AlertAction::Style::Default, [screen] {
                      if (screen) screen->pickPortrait(false);
                    }});
  sheet->addAction({QStringLiteral("拍照"), AlertAction::Style::Default, [screen] {
                      if (screen) screen->pickPortrait(true);
                    }});
  if (!presentScreen(sheet, true)) delete sheet;
}

void QVUserEditVC::pickPortrait(bool fromCamera) {
  const auto picker = ImagePicker::shared();
  ImagePicker::Request request;
  request.allowsEditing = true;
  if (fromCamera) {
    request.sourceType = ImagePicker::SourceType::Camera;
    request.cameraDevice = ImagePicker::CameraDevice::Front;
    if (!picker->isSourceTypeAvailable(request.sourceType)) {
      ProgressOverlay::showError(kNoCameraText);
      return;
    }
  }
  picker->pick(*this, request,
               [screen = QPointer<QVUserEditVC>(this)](std::optional<ImagePicker::Result> result) {
                 if (screen && result) screen->userInfoEditView()->setPortraitImage(result->editedImage);
               });
}

void QVUserEditVC::submit() {
  if (submitting_) return;
  QVUserEditView* form = userInfoEditView();
  if (form->portraitImage().isNull()) {
    trackProfileFailure(QStringLiteral("头像未上传"));
    ProgressOverlay::showError(QStringLiteral("请上传头像"));
    return;
  }
  if (!isValidNickname(form->nickname())) {
    trackProfileFailure(QStringLiteral("昵称未填写"));
    ProgressOverlay::showError(QStringLiteral("昵称不合规范"));
    return;
  }
  if (form->gender() == QVUserEditView::GenderNone) {
    trackProfileFailure(QStringLiteral("性别未选择"));
    ProgressOverlay::showError(QStringLiteral("请选择性别"));
    return;
  }
  submitting_ = true;
  ProgressOverlay::show();
  const QPointer<QVUserEditVC> screen(this);
  const quint64 gender =
      form->gender() == QVUserEditView::GenderWoman ? QVUserEditView::GenderWoman : QVUserEditView::GenderMan;
  uploadHelper_->uploadImage(
      requests_, form->portraitImage(), platform::BuildSettings::current().pictureBucket,
      [screen, nickname = form->nickname(), gender](const QString& key) {
        platform::onMainThreadWhileAlive(
            screen, [key, nickname, gender](QVUserEditVC& self) { self.sendUpdate(key, nickname, gender); });
      },
      [screen](const QVAPIError& error) {
        platform::onMainThreadWhileAlive(screen, [error](QVUserEditVC& self) {
          self.submitFailed(error.description(), QVQiniuUploadHelper::shownFailure(error));
        });
      });
}

void QVUserEditVC::sendUpdate(const QString& avatarKey, const QString& nickname, quint64 gender) {
  auto api = std::make_shared<QVUserEditAPI>();
  if (const auto user = QVUserModel::currentUser()) api->_id = user->_id;
  api->nickname = nickname;
  api->gender = gender;
  api->avatarPath = avatarKey;
  const QPointer<QVUserEditVC> screen(this);
  api->setCompletionHandler([screen](const QVMappedResponse& response) {
    const auto answer = response.object<QVUserModel>();
    if (!answer) {
      platform::onMainThreadWhileAlive(
          screen, [](QVUserEditVC& self) { self.submitFailed(QVAPIError::noAnswer().description()); });
      return;
    }
    QVTracker::trackEvent(kProfileNextEvent, {{QStringLiteral("result"), QStringLiteral("success")}});
    storeCompletedUser(answer);
    platform::onMainThreadWhileAlive(screen, [](QVUserEditVC& self) { self.finish(); });
  });
  api->setErrorHandler([screen](const QVAPIError& error) {
    platform::onMainThreadWhileAlive(
        screen, [text = error.description()](QVUserEditVC& self) { self.submitFailed(text); });
  });
  requests_.send(api);
}

void QVUserEditVC::submitFailed(const QString& reason, const QString& shown) {
  submitting_ = false;
  // A storage failure may come without a text of its own.
  trackProfileFailure(reason.isEmpty() ? shown : reason);
  ProgressOverlay::showError(shown);
}

void QVUserEditVC::submitFailed(const QString& reason) { submitFailed(reason, reason); }

void QVUserEditVC::finish() {
  submitting_ = false;
  ProgressOverlay::dismiss();
  backBtnClick();
}

void QVUserEditVC::backBtnClick() { dismissOwnStack(*this); }
