/*
 * Drives the SMS sign-in form. QVLoginView reports taps and proposed edits through the delegate
 * methods here. These check the input and send the code request, the code check and the sign-in,
 * in turn, through requests_. Countdown state per number lives in QVSignInCodes, so it survives
 * leaving and reopening the screen. The one-second timer only redraws the code button from
 * secondsLeft. loginVerifyCodeModel_ holds the code answer whose token the check sends, and time_
 * counts successful code requests.
 */
#include "social/QVLoginVC.h"

#include "model/QVNumberText.h"
#include "model/QVUserModel.h"
#include "network/QVAPIError.h"
#include "platform/BuildSettings.h"
#include "platform/UrlOpener.h"
#include "platform/ui/FillingView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/StringPickerSheet.h"
#include "screens/QVBarButtons.h"
#include "screens/QVImages.h"
#include "screens/QVRouting.h"
#include "screens/Routes.h"
#include "services/QVTracker.h"
#include "social/QVCommonVcodeModel.h"
#include "social/QVLoginAPIs.h"
#include "social/QVScreenSupport.h"
#include "social/QVUserLoginModel.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <chrono>

using platform::ui::ProgressOverlay;

namespace {

// Success and failure share one event name and differ by the "result" parameter.
const QString kLoginNextEvent = QStringLiteral("login.flow_valid.mobile_next");

// anchoredPattern makes the pattern match the whole text, so "123abc" fails \d{1,20}. The
// expression is compiled anew on each call.
bool matchesWhole(const QString& pattern, const QString& text) {
  return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

// The field's text once the edit is made.
QString edited(const QString& text, platform::ui::TextField::Range range, const QString& replacement) {
  // Example: text "138", range {1, 0} and replacement "5" give "1538". Replacing with an empty
  // text deletes the range.
  return QString(text).replace(range.location, range.length, replacement);
}

// The failure events carry a reason text, either a fixed one for bad input or the server error's
// description.
void trackLoginFailure(const QString& reason) {
  QVTracker::trackEvent(kLoginNextEvent, {{QStringLiteral("result"), QStringLiteral("fail")},
                                          {QStringLiteral("fail.reason"), reason}});
}

}  // namespace

// The resources are loaded before anything reads countryArray.
QVLoginVC::QVLoginVC(QObject* parent) : QVBaseVC(parent) { QVSocialResources::load(); }

QWidget* QVLoginVC::createView() { return new platform::ui::FillingView; }

void QVLoginVC::viewDidLoad() {
  QVBaseVC::viewDidLoad();
  // This is the first call to loginView(), so the form is built here and shows the chosen country.
  loginView()->setParent(view());
  loginView()->show();
  setTitle(QStringLiteral("注册 / 登陆"));
  const QPixmap back = QVImages::named(QStringLiteral("global_nav_back"));
  setUpLeftBtnWithImage(*this, back, back, [this] {
    backBtnClick();
  })->setAccessibleName(QStringLiteral("返回"));
  setUpRightBtnWithText(*this, QStringLiteral("提交"), [this] { submit(); });
  // Runs last, once the form exists and is parented, because setting the number text fires
  // numberChanged.
  resumeWaitingNumber();
}

// A number whose countdown still runs comes back with it, and with the code
// sent to it, so the person can type that code or wait out the countdown.
void QVLoginVC::resumeWaitingNumber() {
  const auto waiting = QVSignInCodes::shared().waitingNumber();
  if (!waiting) return;
  // The country is set before the number. The setText below fires textChanged, and numberChanged
  // then looks up the country code and the number together.
  countrySelectIndex_ = waiting->countryIndex;
  showSelectedCountry();
  loginView()->phoneNumberTextField()->setText(waiting->mobile);
}

// Paired with viewDidDisappear under the same page name.
void QVLoginVC::viewDidAppear(bool /*animated*/) { QVTracker::trackBeginPageView(pageView()); }

void QVLoginVC::viewDidDisappear(bool /*animated*/) { QVTracker::trackEndPageView(pageView()); }

void QVLoginVC::didReceiveMemoryWarning() {
  // loginView_ is a QPointer, so if the unloaded view takes the form with it, the next loginView()
  // builds a new one.
  if (isViewLoaded() && !isViewInWindow()) unloadView();
}

QVLoginView* QVLoginVC::loginView() {
  if (!loginView_) {
    // loginView_ is assigned before showSelectedCountry. Its numberChanged calls loginView()
    // again, and that call must find this form instead of building a second one.
    loginView_ = new QVLoginView;
    loginView_->setDelegate(this);
    if (isViewLoaded()) loginView_->setGeometry(view()->rect());
    // Every edit of the number re-reads the countdown and code answer for the new number.
    connect(loginView_->phoneNumberTextField(), &QLineEdit::textChanged, this, [this] { numberChanged(); });
    showSelectedCountry();
  }
  return loginView_;
}

const QVSocialResources::Country* QVLoginVC::selectedCountry() const {
  const auto& countries = countryArray();
  // An index outside the list gives nullptr, and callers then use an empty code or 0.
  if (countrySelectIndex_ < 0 || static_cast<std::size_t>(countrySelectIndex_) >= countries.size())
    return nullptr;
  return &countries[static_cast<std::size_t>(countrySelectIndex_)];
}

quint64 QVLoginVC::selectedCallingCode() const {
  const auto* country = selectedCountry();
  // No country gives 0, which the params builder leaves out of the request.
  return country != nullptr ? unsignedLongLongValue(country->code) : 0;
}

void QVLoginVC::showSelectedCountry() {
  const auto* country = selectedCountry();
  // Before the form exists this does nothing, and loginView() calls it again once the form is
  // built.
  if (country == nullptr || !loginView_) return;
  loginView_->setCountryName(country->name);
  loginView_->setCountryCode(QStringLiteral("+") + country->code);
  numberChanged();
}

QVSignInCodes::Number QVLoginVC::typedNumber() {
  const auto* country = selectedCountry();
  // The key under which QVSignInCodes keeps countdowns and answers: index, calling code text and
  // the typed digits.
  return {countrySelectIndex_, country != nullptr ? country->code : QString(), loginView()->phoneNumber()};
}

// The button counts down for the number in the form; a code sent to it is
// the one the check needs.
void QVLoginVC::numberChanged() {
  // Only a found answer replaces the stored one. A number without a sent code keeps the last
  // answer.
  if (auto answer = QVSignInCodes::shared().sentAnswer(typedNumber()))
    loginVerifyCodeModel_ = std::move(answer);
  showCountdown();
}

bool QVLoginVC::verifyPhoneNumber(const QString& phoneNumber) const {
  // Default country: exactly 11 digits, the first being 1. "13800138000" passes and "23800138000"
  // fails. Any other country takes 1 to 20 digits.
  return matchesWhole(countrySelectIndex_ == kDefaultCountryIndex ? QStringLiteral("1{1}\\d{10}")
                                                                  : QStringLiteral("\\d{1,20}"),
                      phoneNumber);
}

bool QVLoginVC::verifyVerifyCode(const QString& verifyCode) const {
  return matchesWhole(QStringLiteral("\\d{6}"), verifyCode);
}

bool QVLoginVC::shouldChangeCharactersForPhoneNumber(const QString& text, Range range,
                                                     const QString& replacement) {
  // Partial input is allowed, including empty, so the user can delete everything. An edit that
  // would add any non-digit is refused whole.
  return matchesWhole(
      countrySelectIndex_ == kDefaultCountryIndex ? QStringLiteral("\\d{0,11}") : QStringLiteral("\\d{0,20}"),
      edited(text, range, replacement));
}

bool QVLoginVC::shouldChangeCharactersForVerifyCode(const QString& text, Range range,
                                                    const QString& replacement) {
  return matchesWhole(QStringLiteral("\\d{0,6}"), edited(text, range, replacement));
}

// Focus moves to the screen's view first, so neither field keeps editing under the sheet.
void QVLoginVC::countryButtonClick(QVLoginView& /*view*/) {
  view()->setFocus();
  QStringList names;
  for (const auto& country : countryArray()) names << country.name;
  auto* sheet = new platform::ui::StringPickerSheet(
      QStringLiteral("选择国家"), names, countrySelectIndex_,
      [screen = QPointer<QVLoginVC>(this)](int index, const QString& /*value*/) {
        if (!screen) return;
        screen->countrySelectIndex_ = index;
        screen->showSelectedCountry();
      });
  // A sheet that could not be shown is deleted here.
  if (!presentScreen(sheet, true)) delete sheet;
}

void QVLoginVC::verifyCodeButtonClick(QVLoginView& form) {
  view()->setFocus();
  if (!verifyPhoneNumber(form.phoneNumber())) {
    ProgressOverlay::showError(QStringLiteral("请核实手机号"));
    return;
  }
  ProgressOverlay::show(ProgressOverlay::Mask::Black);
  // The number is captured at the tap, so the answer or refusal is recorded under it even if the
  // form changes meanwhile.
  const QVSignInCodes::Number number = typedNumber();
  auto api = std::make_shared<QVCommonVcodeAPI>();
  api->code = selectedCallingCode();
  api->mobile = form.phoneNumber();
  // time_ grows only on success, so a refused request sends the same count again.
  api->time = time_ + 1;
  api->setCompletionHandler([this, number](const QVMappedResponse& response) {
    codeRequestSucceeded(number, response.object<QVCommonVcodeModel>());
  });
  api->setErrorHandler([this, number](const QVAPIError& error) { codeRequestRefused(number, error); });
  requests_.send(api);
}

void QVLoginVC::codeRequestSucceeded(const QVSignInCodes::Number& number,
                                     std::shared_ptr<QVCommonVcodeModel> answer) {
  ++time_;
  // A missing answer is replaced by a default model, with seconds 0 and no token. It still counts
  // as sent.
  loginVerifyCodeModel_ = answer ? std::move(answer) : std::make_shared<QVCommonVcodeModel>();
  // The countdown's first tick comes at once: 60 seconds show 59 straight away.
  const auto seconds = static_cast<qint64>(std::min<quint64>(loginVerifyCodeModel_->seconds, INT64_MAX));
  QVSignInCodes::shared().codeSent(number, loginVerifyCodeModel_, seconds - 1);
  showCountdown();
  ProgressOverlay::showSuccess(QStringLiteral("发送成功"));
}

// A refusal that says how long to wait counts down like a sent code.
void QVLoginVC::codeRequestRefused(const QVSignInCodes::Number& number, const QVAPIError& error) {
  // Without waitSeconds, only the error is shown and no countdown starts.
  if (const auto seconds = error.waitSeconds) {
    QVSignInCodes::shared().refused(number, *seconds);
    showCountdown();
  }
  ProgressOverlay::showError(error.description());
}

void QVLoginVC::showCountdown() {
  // The tick runs first so the button shows the current count at once.
  countdownTick();
  // A new timer starts only when none runs and time is left. Replacing timer_ destroys the stopped
  // one.
  if (isCountdownRunning() || QVSignInCodes::shared().secondsLeft(typedNumber()) == 0) return;
  timer_ = timerFactory_();
  timer_->start(std::chrono::seconds(1), [this] { countdownTick(); });
}

void QVLoginVC::countdownTick() {
  // Read fresh each second instead of decremented, so the count always follows the number typed
  // now.
  const qint64 left = QVSignInCodes::shared().secondsLeft(typedNumber());
  // At 0 the timer stops and setRequestAgainSeconds enables the button again, so the next
  // showCountdown can start a new timer.
  if (left == 0 && timer_) timer_->stop();
  loginView()->setRequestAgainSeconds(left);
}

void QVLoginVC::submit() {
  QVLoginView* form = loginView();
  // The number is checked before the code, and each failure is tracked with its own reason.
  if (!verifyPhoneNumber(form->phoneNumber())) {
    trackLoginFailure(QStringLiteral("手机号填写错误"));
    ProgressOverlay::showError(QStringLiteral("请核实手机号"));
    return;
  }
  if (!verifyVerifyCode(form->verifyCode())) {
    trackLoginFailure(QStringLiteral("验证码填写错误"));
    ProgressOverlay::showError(QStringLiteral("请核实验证码"));
    return;
  }
  ProgressOverlay::show(ProgressOverlay::Mask::Black);
  auto api = std::make_shared<QVCommonVerifyVcodeAPI>();
  api->code = selectedCallingCode();
  api->mobile = form->phoneNumber();
  api->vcode = form->verifyCode();
  // Without a stored answer, the token is left unset and the request goes without it.
  if (loginVerifyCodeModel_) api->token = loginVerifyCodeModel_->token;
  // The number is captured at submit, so the sign-in uses the checked number even if the field
  // changes while the check is pending.
  api->setCompletionHandler([this, mobile = form->phoneNumber()](const QVMappedResponse& response) {
    const auto answer = response.object<QVCommonVerifyVcodeModel>();
    // An answer without a token sends the sign-in without one.
    sendLogin(mobile, answer ? answer->token : std::nullopt);
  });
  api->setErrorHandler([this](const QVAPIError& error) { signInFailed(error); });
  requests_.send(api);
}

void QVLoginVC::sendLogin(const QString& mobile, const std::optional<QString>& token) {
  auto api = std::make_shared<QVUserLoginAPI>();
  api->mobile = mobile;
  api->token = token;
  api->setCompletionHandler([this](const QVMappedResponse& response) {
    const auto answer = response.object<QVUserLoginModel>();
    // An answer without a user is treated as a failure, with QVAPIError::noAnswer.
    if (!answer || !answer->user) {
      signInFailed(QVAPIError::noAnswer());
      return;
    }
    QVTracker::trackEvent(kLoginNextEvent, {{QStringLiteral("result"), QStringLiteral("success")}});
    // The flag is copied onto the user before saving, so the stored user carries it.
    answer->user->isNew = answer->isNew;
    QVUserModel::saveCurrentUser(answer->user);
    signedIn(answer->isNew);
  });
  api->setErrorHandler([this](const QVAPIError& error) { signInFailed(error); });
  requests_.send(api);
}

void QVLoginVC::signInFailed(const QVAPIError& error) {
  // Used by both the code check and the sign-in. showError replaces the black progress overlay.
  trackLoginFailure(error.description());
  ProgressOverlay::showError(error.description());
}

void QVLoginVC::signedIn(bool isNew) {
  // The code is marked used under the number typed at this moment.
  QVSignInCodes::shared().codeUsed(typedNumber());
  ProgressOverlay::dismiss();
  const auto user = QVUserModel::currentUser();
  if (isNew && user) {
    // A missing id sends an empty one to the route.
    navigationToRoute(*this, Routes::userEdit(user->_id.value_or(QString())));
  } else {
    backBtnClick();
  }
}

void QVLoginVC::userProtocolButtonClick(QVLoginView& /*view*/) {
  // Opens the agreement link from the build settings.
  platform::UrlOpener::shared()->openUrl(QUrl(platform::BuildSettings::current().userAgreementUrl));
}

void QVLoginVC::backBtnClick() {
  // Stopped before the stack closes, so no tick runs on a closing screen.
  if (timer_) timer_->stop();
  dismissOwnStack(*this);
}
