#pragma once

#include "network/QVRequestGroup.h"
#include "platform/RepeatingTimer.h"
#include "screens/QVBaseVC.h"
#include "social/QVLoginView.h"
#include "social/QVSignInCodes.h"
#include "social/QVSocialResources.h"

#include <QPointer>

#include <memory>

class QVBaseAPI;
class QVCommonVcodeModel;
struct QVAPIError;

// "/login": sign-in by SMS code. The user picks the country, asks for a code,
// types it and submits; the code check and the sign-in follow, the user is
// stored, and the stack closes, or, for a new account, profile completion is
// pushed onto it.
class QVLoginVC : public QVBaseVC, public QVLoginViewDelegate {
  Q_OBJECT
 public:
  static constexpr int kDefaultCountryIndex = 40;

  explicit QVLoginVC(QObject* parent = nullptr);

  // Made on first use, with the chosen country (again after a memory warning).
  QVLoginView* loginView();
  const std::vector<QVSocialResources::Country>& countryArray() const {
    return QVSocialResources::countries();
  }
  int countrySelectIndex() const { return countrySelectIndex_; }
  // Code requests answered successfully on this screen.
  quint64 time() const { return time_; }
  // The last successful code answer (on this screen, or the one before it for
  // a number whose countdown still runs).
  std::shared_ptr<QVCommonVcodeModel> loginVerifyCodeModel() const { return loginVerifyCodeModel_; }
  bool isCountdownRunning() const { return timer_ && timer_->isRunning(); }

  // The rules for the chosen country, each matched against the whole text.
  bool verifyPhoneNumber(const QString& phoneNumber) const;
  bool verifyVerifyCode(const QString& verifyCode) const;

  void submit();
  void backBtnClick();

  // Where the countdown's one-second timer comes from.
  void setTimerFactory(platform::RepeatingTimerFactory factory) { timerFactory_ = std::move(factory); }

  QString pageView() const override { return QStringLiteral("login.flow_valid.mobile_view"); }

  // QVLoginViewDelegate
  void countryButtonClick(QVLoginView& view) override;
  void verifyCodeButtonClick(QVLoginView& view) override;
  void userProtocolButtonClick(QVLoginView& view) override;
  bool shouldChangeCharactersForPhoneNumber(const QString& text, Range range,
                                            const QString& replacement) override;
  bool shouldChangeCharactersForVerifyCode(const QString& text, Range range,
                                           const QString& replacement) override;

 protected:
  QWidget* createView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void didReceiveMemoryWarning() override;

 private:
  const QVSocialResources::Country* selectedCountry() const;
  quint64 selectedCallingCode() const;
  void showSelectedCountry();
  QVSignInCodes::Number typedNumber();
  void resumeWaitingNumber();
  void numberChanged();
  void codeRequestSucceeded(const QVSignInCodes::Number& number, std::shared_ptr<QVCommonVcodeModel> answer);
  void codeRequestRefused(const QVSignInCodes::Number& number, const QVAPIError& error);
  void showCountdown();
  void countdownTick();
  void sendLogin(const QString& mobile, const std::optional<QString>& token);
  void signInFailed(const QVAPIError& error);
  void signedIn(bool isNew);

  QPointer<QVLoginView> loginView_;
  int countrySelectIndex_ = kDefaultCountryIndex;
  quint64 time_ = 0;
  std::shared_ptr<QVCommonVcodeModel> loginVerifyCodeModel_;
  platform::RepeatingTimerFactory timerFactory_ = platform::makeMainLoopTimer;
  std::unique_ptr<platform::RepeatingTimer> timer_;
  // Cancelled when the screen goes; answers come on the main thread while it lives.
  QVRequestGroup requests_{QVRequestGroup::Delivery::OnMainThread};
};
