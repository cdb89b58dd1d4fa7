/*
 * Tests the sign-in screen opened at /login: its country list, the phone and code rules, code
 * requests and their countdown, submission through the code check and the sign-in, and what
 * reaches logs and files. LoginTest drives time itself. SetUp points the shared sign-in code
 * store's clock at now_, and each opened screen gets a ManualTimer that stores its tick in tick_,
 * so passSecond moves the clock and ticks in one step. TearDown puts back the steady clock and the
 * system URL opener, which are shared by the whole process. Server replies are set per path before
 * the tap that sends the request.
 */
#include "RecordingUrlOpener.h"
#include "SocialScreenFixture.h"
#include "StoredFiles.h"
#include "TrackedRecords.h"
#include "platform/BuildSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/StringPickerSheet.h"
#include "social/QVCommonVcodeModel.h"
#include "social/QVLoginVC.h"
#include "social/QVSignInCodes.h"
#include "social/QVSocialResources.h"
#include "social/QVUserEditVC.h"

#include <QSet>

#include <atomic>
#include <chrono>
#include <mutex>

using platform::ui::NavigationController;
using tunora::test::ApiReply;
using tunora::test::click;
using tunora::test::ReceivedRequest;
using tunora::test::waitUntil;

namespace {

// The tracked event the submit path records, with a result and, on failure, a reason.
const QString kLoginEvent = QStringLiteral("login.flow_valid.mobile_next");

// Every message the process writes through Qt's logging while it lives.
class CapturedMessages {
 public:
  // Installs itself as the process-wide Qt message handler and keeps the previous one. A second
  // instance would replace current_, since current_ holds a single pointer.
  CapturedMessages() {
    current_ = this;
    previous_ = qInstallMessageHandler(&CapturedMessages::capture);
  }
  // Puts the previous handler back before clearing current_.
  ~CapturedMessages() {
    qInstallMessageHandler(previous_);
    current_ = nullptr;
  }
  CapturedMessages(const CapturedMessages&) = delete;
  CapturedMessages& operator=(const CapturedMessages&) = delete;

  QString all() const {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  // May be called on any thread, hence the atomic pointer and the lock. Each message is appended
  // with a newline and then passed on to the previous handler, if there was one.
  static void capture(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (CapturedMessages* self = current_) {
      std::lock_guard lock(self->mutex_);
      self->text_ += message + '\n';
      if (self->previous_ != nullptr) self->previous_(type, context, message);
    }
  }
  static inline std::atomic<CapturedMessages*> current_{nullptr};
  mutable std::mutex mutex_;
  QString text_;
  QtMessageHandler previous_ = nullptr;
};

// The countdown's timer, ticked by the test.
class ManualTimer : public platform::RepeatingTimer {
 public:
  // Never fires by itself. start stores the tick closure in the test's slot and counts as running
  // only for a 1-second interval, so a countdown started with any other interval reports as not
  // running.
  explicit ManualTimer(std::function<void()>* tickSlot) : tickSlot_(tickSlot) {}
  void start(std::chrono::milliseconds interval, std::function<void()> tick) override {
    running_ = interval == std::chrono::seconds(1);
    *tickSlot_ = std::move(tick);
  }
  void stop() override { running_ = false; }
  bool isRunning() const override { return running_; }

 private:
  std::function<void()>* tickSlot_;
  bool running_ = false;
};

// Over 200 entries, with China and code 86 at index 40. Every name is non-empty and unique, and
// every code parses as an integer.
TEST(CountryList, HoldsNamedCountriesWithCallingCodesAndChinaAt40) {
  const auto& countries = QVSocialResources::countries();
  ASSERT_GT(countries.size(), 200u);
  EXPECT_EQ(countries[40].name, "中国");
  EXPECT_EQ(countries[40].code, "86");
  QSet<QString> names;
  for (const auto& country : countries) {
    EXPECT_FALSE(country.name.isEmpty());
    bool numeric = false;
    country.code.toInt(&numeric);
    EXPECT_TRUE(numeric) << country.name.toStdString();
    names.insert(country.name);
  }
  EXPECT_EQ(names.size(), static_cast<qsizetype>(countries.size())) << "each place once";
  EXPECT_TRUE(names.contains("美国") && names.contains("日本") && names.contains("英国"));
}

class LoginTest : public tunora::test::SocialScreenTest {
 protected:
  // Countdowns run on the test's clock, and none is left from another test.
  void SetUp() override {
    // The lambda captures this, so TearDown must restore the steady clock before the fixture goes
    // away.
    QVSignInCodes::shared().setClock([this] { return now_; });
  }
  void TearDown() override {
    QVSignInCodes::shared().setClock(std::chrono::steady_clock::now);
    // Tests that install a recording opener leave it shared, so this puts the system opener back.
    platform::UrlOpener::setShared(std::make_shared<platform::SystemUrlOpener>());
  }
  // A second passes and the countdown's timer ticks.
  void passSecond() {
    // The clock moves first so that the tick reads the new time.
    now_ += std::chrono::seconds(1);
    tick_();
  }
  QVLoginVC* openLogin() {
    stack_ = present("/login");
    if (stack_ == nullptr) return nullptr;
    auto* login = qobject_cast<QVLoginVC*>(stack_->topScreen());
    // The factory is set right after the screen appears, before any code request can start a
    // countdown, so countdowns only advance through passSecond.
    if (login != nullptr) login->setTimerFactory([this] { return std::make_unique<ManualTimer>(&tick_); });
    return login;
  }
  // Types through key events, so the fields' input filtering applies as it would for a user.
  static void type(QLineEdit* field, const QString& text) { QTest::keyClicks(field, text); }
  // Clears both fields first, so earlier text does not run into the new text.
  static void fill(QVLoginVC& login, const QString& phone, const QString& code) {
    login.loginView()->phoneNumberTextField()->clear();
    login.loginView()->verifyCodeTextField()->clear();
    type(login.loginView()->phoneNumberTextField(), phone);
    type(login.loginView()->verifyCodeTextField(), code);
  }
  std::vector<ReceivedRequest> requestsTo(const std::string& path) const {
    std::vector<ReceivedRequest> matching;
    for (auto& request : server.received())
      if (request.path == path) matching.push_back(request);
    return matching;
  }
  // The code check answers token verified-1. The sign-in answers user u42 with session token
  // session-1, an expiry one day ahead, and the given isNew.
  void answerSignIn(bool isNew) {
    server.reply("POST", "common/verify_vcode", ApiReply::envelope({{"token", "verified-1"}}));
    server.reply("POST", "user/login",
                 ApiReply::envelope({{"isNew", isNew},
                                     {"user",
                                      {{"_id", "u42"},
                                       {"nickname", "阿青"},
                                       {"token", "session-1"},
                                       {"expire", QDateTime::currentSecsSinceEpoch() + 86400}}}}));
  }
  // Selects `index` in the country sheet and presses "完成".
  void chooseCountry(QVLoginVC& login, int index) {
    // The picker sheet is presented on the login stack with the current index preselected. After
    // Done it is gone and the screen's index has changed.
    click(login.loginView()->countryButton());
    platform::ui::StringPickerSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      sheet = qobject_cast<platform::ui::StringPickerSheet*>(stack_->presentedScreen());
      return sheet != nullptr;
    }));
    EXPECT_EQ(sheet->title(), "选择国家");
    EXPECT_EQ(sheet->selectedIndex(), login.countrySelectIndex());
    sheet->selectRow(index);
    sheet->pressDone();
    ASSERT_TRUE(waitUntil(
        [&] { return stack_->presentedScreen() == nullptr && login.countrySelectIndex() == index; }));
  }

  NavigationController* stack_ = nullptr;
  std::function<void()> tick_;
  std::chrono::steady_clock::time_point now_ = std::chrono::steady_clock::now();
};

// Opens on index 40 (China, +86), and the login view fills the screen's view.
TEST_F(LoginTest, OpensWithChinaItsTitleAndBarButtons) {
  QVLoginVC* login = openLogin();
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->countrySelectIndex(), 40);
  EXPECT_EQ(login->loginView()->countryName(), "中国");
  EXPECT_EQ(login->loginView()->countryCode(), "+86");
  EXPECT_EQ(tunora::test::shownText(login->navigationItem().rightItem()), "提交");
  EXPECT_EQ(login->loginView()->geometry(), login->view()->rect());
  EXPECT_EQ(login->loginView()->verifyCodeButton()->text(), "获取验证码");
}

// The agreement button opens the configured agreement URL through the URL opener, and that URL is
// webBaseUrl plus "/agreement".
TEST_F(LoginTest, AgreementLinkOpensTheServicesAgreementPageOutside) {
  QVLoginVC* login = openLogin();
  ASSERT_NE(login, nullptr);
  const auto opener = tunora::test::RecordingUrlOpener::install();
  EXPECT_EQ(login->loginView()->userProtocolButton()->currentTitle(), "用户服务协议");
  click(login->loginView()->userProtocolButton());
  const auto& settings = platform::BuildSettings::current();
  EXPECT_EQ(opener->opened(), QList<QUrl>{QUrl(settings.userAgreementUrl)});
  EXPECT_EQ(settings.userAgreementUrl, settings.webBaseUrl + "/agreement") << "the service's own page";
}

// With China selected, a number is valid only as 11 digits starting with 1. With another entry,
// anything from 1 to 20 digits passes, and letters, an empty string or a "+" fail. A code must be
// exactly 6 digits.
TEST_F(LoginTest, NumberRulesGoByTheChosenEntryForSubmitAndTyping) {
  QVLoginVC* login = openLogin();
  ASSERT_NE(login, nullptr);
  struct Case {
    const char* number;
    bool mainland;
    bool other;
  };
  const Case cases[] = {
      {"13812345678", true, true},
      {"23812345678", false, true},
      {"1381234567", false, true},
      {"138123456789", false, true},
      {"1", false, true},
      {"123456789012345678901", false, false},
      {"", false, false},
      {"1381234567a", false, false},
      {"+8613812345678", false, false},
  };
  for (const Case& entry : cases)
    EXPECT_EQ(login->verifyPhoneNumber(entry.number), entry.mainland) << entry.number;
  EXPECT_TRUE(login->verifyVerifyCode("123456"));
  for (const char* code : {"12345", "1234567", "12345a", ""})
    EXPECT_FALSE(login->verifyVerifyCode(code)) << code;

  QLineEdit* phone = login->loginView()->phoneNumberTextField();
  QLineEdit* code = login->loginView()->verifyCodeTextField();
  // Thirteen digits are typed and 11 are kept. Further down, non-digits are dropped, so "1a3-8 "
  // leaves "138" and "12x34567" leaves "123456".
  type(phone, "1381234567890");
  EXPECT_EQ(phone->text(), "13812345678") << "a twelfth digit is refused";
  phone->clear();
  type(phone, "1a3-8 ");
  EXPECT_EQ(phone->text(), "138");
  type(code, "12x34567");
  EXPECT_EQ(code->text(), "123456");

  chooseCountry(*login, 0);
  EXPECT_NE(login->countrySelectIndex(), 40);
  EXPECT_EQ(login->loginView()->countryName(), QVSocialResources::countries()[0].name);
  EXPECT_EQ(login->loginView()->countryCode(), "+" + QVSocialResources::countries()[0].code);
  for (const Case& entry : cases)
    EXPECT_EQ(login->verifyPhoneNumber(entry.number), entry.other) << entry.number;
  phone->clear();
  type(phone, "123456789012345678901");
  EXPECT_EQ(phone->text(), "12345678901234567890") << "20 digits at most";
  EXPECT_EQ(code->text(), "123456") << "the typed code stays";

  // Switching back to China keeps the 20 digits even though they break its rule, so submitting
  // shows the number error and sends nothing.
  chooseCountry(*login, 40);
  EXPECT_EQ(phone->text(), "12345678901234567890") << "switching back keeps the text";
  tapRightBarButton(*login);
  EXPECT_TRUE(waitForOverlay("请核实手机号"));
  EXPECT_EQ(server.receivedCount(), 0u);
}

// A bad number sends nothing. Each code request sends time() plus 1 as "time": the first sends 1
// and succeeds, so time() becomes 1. The refused second sends 2 but leaves time() at 1 and keeps
// the sms-1 token. The third sends 2 again and succeeds, so time() becomes 2. Every request is
// signed and carries code 86 and the full number.
TEST_F(LoginTest, CodeRequestsCountSuccessesAndARetryRepeatsTheCount) {
  QVLoginVC* login = openLogin();
  ASSERT_NE(login, nullptr);
  type(login->loginView()->phoneNumberTextField(), "1381234");
  click(login->loginView()->verifyCodeButton());
  EXPECT_TRUE(waitForOverlay("请核实手机号"));
  EXPECT_EQ(server.receivedCount(), 0u) << "a number breaking the rule sends nothing";

  // Appending these digits to "1381234" makes 13812345678.
  type(login->loginView()->phoneNumberTextField(), "5678");
  server.reply("POST", "common/vcode", ApiReply::envelope({{"seconds", 0}, {"token", "sms-1"}}));
  click(login->loginView()->verifyCodeButton());
  ASSERT_TRUE(waitForOverlay("发送成功"));
  EXPECT_EQ(login->time(), 1u);

  server.reply("POST", "common/vcode", ApiReply::envelope(nullptr, 1001, std::string("发送太频繁")));
  click(login->loginView()->verifyCodeButton());
  ASSERT_TRUE(waitForOverlay("发送太频繁"));
  EXPECT_EQ(login->time(), 1u);
  ASSERT_TRUE(login->loginVerifyCodeModel());
  EXPECT_EQ(login->loginVerifyCodeModel()->token, "sms-1") << "the earlier answer stays";

  server.reply("POST", "common/vcode", ApiReply::envelope({{"seconds", 0}, {"token", "sms-2"}}));
  click(login->loginView()->verifyCodeButton());
  ASSERT_TRUE(waitForOverlay("发送成功"));
  EXPECT_EQ(login->time(), 2u);

  const auto sent = requestsTo("common/vcode");
  ASSERT_EQ(sent.size(), 3u);
  const char* times[] = {"1", "2", "2"};
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_TRUE(sent[i].signatureValid);
    EXPECT_EQ(sent[i].param("time"), times[i]) << i;
    EXPECT_EQ(sent[i].param("code"), "86");
    EXPECT_EQ(sent[i].param("mobile"), "13812345678");
  }
}

// An answer of 60 seconds disables the button at once with 59 shown. After 58 ticks it shows 1,
// and one more tick enables it again and stops the countdown. Answers of 1 or 0 seconds, or none
// at all, leave the button enabled with no countdown.
TEST_F(LoginTest, CountdownFollowsTheAnsweredSeconds) {
  struct Case {
    nlohmann::json answer;
    bool disabledAtOnce;
    bool running;
  };
  const Case cases[] = {
      {{{"seconds", 60}, {"token", "t"}}, true, true},
      {{{"seconds", 1}, {"token", "t"}}, false, false},
      {{{"seconds", 0}, {"token", "t"}}, false, false},
      {{{"token", "t"}}, false, false},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.answer.dump());
    QVLoginVC* login = openLogin();
    ASSERT_NE(login, nullptr);
    type(login->loginView()->phoneNumberTextField(), "13812345678");
    server.reply("POST", "common/vcode", ApiReply::envelope(entry.answer));
    click(login->loginView()->verifyCodeButton());
    ASSERT_TRUE(waitForOverlay("发送成功"));
    platform::ui::Button* button = login->loginView()->verifyCodeButton();
    EXPECT_EQ(!button->isEnabled(), entry.disabledAtOnce);
    EXPECT_EQ(login->isCountdownRunning(), entry.running);
    if (entry.disabledAtOnce) {
      EXPECT_EQ(button->text(), "重新发送(59)");
      for (int second = 58; second >= 1; --second) passSecond();
      EXPECT_EQ(button->text(), "重新发送(1)");
      EXPECT_FALSE(button->isEnabled());
      passSecond();
      EXPECT_TRUE(button->isEnabled());
      EXPECT_EQ(button->text(), "获取验证码");
      EXPECT_FALSE(login->isCountdownRunning());
    } else {
      EXPECT_EQ(button->text(), "获取验证码");
    }
    // Each case closes its screen, so the next openLogin presents a fresh one.
    tapLeftBarButton(*login);
    ASSERT_TRUE(dismissed());
  }
}

// Closing the screen while a number counts down, and opening it again, shows
// that number with the rest of its countdown and the code sent to it; another
// number in the form may ask at once.
TEST_F(LoginTest, TheCountdownStaysWithItsNumberAcrossScreens) {
  // Ten seconds pass on the test clock while the screen is closed. The reopened screen shows the
  // same number, 49 seconds left and the sms-1 token. Typing another number enables the button,
  // and retyping the first brings 49 back.
  QVLoginVC* login = openLogin();
  ASSERT_NE(login, nullptr);
  type(login->loginView()->phoneNumberTextField(), "13812345678");
  server.reply("POST", "common/vcode", ApiReply::envelope({{"seconds", 60}, {"token", "sms-1"}}));
  click(login->loginView()->verifyCodeButton());
  ASSERT_TRUE(waitForOverlay("发送成功"));
  tapLeftBarButton(*login);
  ASSERT_TRUE(dismissed());
  // No tick is given here; the remaining count comes from the clock when the screen opens.
  now_ += std::chrono::seconds(10);

  login = openLogin();
  ASSERT_NE(login, nullptr);
  platform::ui::Button* button = login->loginView()->verifyCodeButton();
  EXPECT_EQ(login->loginView()->phoneNumber(), "13812345678");
  EXPECT_EQ(button->text(), "重新发送(49)");
  EXPECT_FALSE(button->isEnabled());
  ASSERT_TRUE(login->loginVerifyCodeModel());
  EXPECT_EQ(login->loginVerifyCodeModel()->token, "sms-1") << "the sent code can still be checked";

  login->loginView()->phoneNumberTextField()->clear();
  type(login->loginView()->phoneNumberTextField(), "13912345678");
  EXPECT_TRUE(button->isEnabled()) << "another number of the household";
  EXPECT_EQ(button->text(), "获取验证码");
  login->loginView()->phoneNumberTextField()->clear();
  type(login->loginView()->phoneNumberTextField(), "13812345678");
  EXPECT_EQ(button->text(), "重新发送(49)");
  tapLeftBarButton(*login);
  ASSERT_TRUE(dismissed());
}

// A 429 refusal whose data carries seconds starts a countdown from that value (42). Without data,
// the button stays ready. Either way the overlay shows the server's message and time() stays 0.
TEST_F(LoginTest, ARefusalThatSaysHowLongToWaitCountsDown) {
  struct Case {
    const char* name;
    nlohmann::json result;
    QString buttonText;
  };
  const Case cases[] = {
      {"with seconds", {{"seconds", 42}}, QStringLiteral("重新发送(42)")},
      {"without", nullptr, QStringLiteral("获取验证码")},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    QVSignInCodes::shared().setClock([this] { return now_; });
    QVLoginVC* login = openLogin();
    ASSERT_NE(login, nullptr);
    type(login->loginView()->phoneNumberTextField(), "13812345678");
    server.reply("POST", "common/vcode",
                 ApiReply::envelope(test.result, 429, std::string("验证码发送过于频繁，请 42 秒后再试")));
    click(login->loginView()->verifyCodeButton());
    ASSERT_TRUE(waitForOverlay("验证码发送过于频繁，请 42 秒后再试"));
    EXPECT_EQ(login->loginView()->verifyCodeButton()->text(), test.buttonText);
    EXPECT_EQ(login->time(), 0u) << "a refusal is not a sent code";
    tapLeftBarButton(*login);
    ASSERT_TRUE(dismissed());
  }
}

// The number is checked before the code, and neither failure sends a request.
TEST_F(LoginTest, SubmitChecksTheNumberThenTheCodeBeforeSending) {
  QVLoginVC* login = openLogin();
  ASSERT_NE(login, nullptr);
  fill(*login, "2381234567", "12345");
  tapRightBarButton(*login);
  EXPECT_TRUE(waitForOverlay("请核实手机号"));
  fill(*login, "13812345678", "12345");
  tapRightBarButton(*login);
  EXPECT_TRUE(waitForOverlay("请核实验证码"));
  EXPECT_EQ(server.receivedCount(), 0u);
}

// With no code requested there is no SMS token, so the check is sent without a token parameter. A
// refused check and a failed sign-in both leave the typed texts, the screen and an unset user. A
// check answered with an empty object makes the sign-in go without a token parameter.
TEST_F(LoginTest, VerifyWithoutARequestedCodeSendsNoTokenAndFailuresKeepTheTexts) {
  QVLoginVC* login = openLogin();
  ASSERT_NE(login, nullptr);
  server.reply("POST", "common/verify_vcode", ApiReply::envelope(nullptr, 2001, std::string("验证码错误")));
  fill(*login, "13812345678", "654321");
  tapRightBarButton(*login);
  ASSERT_TRUE(waitForOverlay("验证码错误"));
  const auto sent = requestsTo("common/verify_vcode");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FALSE(sent[0].param("token"));
  EXPECT_EQ(sent[0].param("vcode"), "654321");
  EXPECT_EQ(sent[0].param("code"), "86");
  EXPECT_EQ(login->loginView()->phoneNumber(), "13812345678");
  EXPECT_EQ(login->loginView()->verifyCode(), "654321");
  EXPECT_EQ(QVUserModel::currentUser(), nullptr);

  // A failing sign-in after a good check keeps them too.
  server.reply("POST", "common/verify_vcode", ApiReply::envelope({{"token", "verified-1"}}));
  server.reply("POST", "user/login", ApiReply::envelope(nullptr, 500, std::string("服务器开小差了")));
  tapRightBarButton(*login);
  ASSERT_TRUE(waitForOverlay("服务器开小差了"));
  EXPECT_EQ(requestsTo("user/login").at(0).param("token"), "verified-1");
  EXPECT_EQ(login->loginView()->verifyCode(), "654321");
  EXPECT_EQ(stack_->topScreen(), login);

  // A check that answers no token: the sign-in goes without one, not with an empty one.
  server.reply("POST", "common/verify_vcode", ApiReply::envelope(nlohmann::json::object()));
  server.reply("POST", "user/login", ApiReply::envelope(nullptr, 2002, std::string("请重新获取验证码")));
  tapRightBarButton(*login);
  ASSERT_TRUE(waitForOverlay("请重新获取验证码"));
  ASSERT_EQ(requestsTo("user/login").size(), 2u);
  EXPECT_FALSE(requestsTo("user/login").at(1).param("token"));
}

// Captures all Qt log output for the whole test. Four failures each record the tracked event with
// result "fail": local rule failures use fixed reasons, and service failures use the service's
// message. A final successful sign-in records "success". None of the code or the three tokens may
// then appear in a file found by filesHolding or in the captured messages.
TEST_F(LoginTest, FailuresAreReportedWithTheirReasonAndNoCodeOrTokenIsWrittenDown) {
  const CapturedMessages messages;
  const QString code = "864213";
  const QStringList secrets = {code, "sms-secret-7", "verified-secret-7", "session-secret-7"};
  QVLoginVC* login = openLogin();
  ASSERT_NE(login, nullptr);
  type(login->loginView()->phoneNumberTextField(), "13812345678");
  server.reply("POST", "common/vcode", ApiReply::envelope({{"seconds", 60}, {"token", "sms-secret-7"}}));
  click(login->loginView()->verifyCodeButton());
  ASSERT_TRUE(waitForOverlay("发送成功"));

  struct Case {
    const char* why;
    QString phone;
    QString code;
    std::function<void()> answer;
    QString reason;
  };
  const auto refusedCode = [this] {
    server.reply("POST", "common/verify_vcode", ApiReply::envelope(nullptr, 2001, std::string("验证码错误")));
  };
  const auto failedLogin = [this] {
    server.reply("POST", "common/verify_vcode", ApiReply::envelope({{"token", "verified-secret-7"}}));
    server.reply("POST", "user/login", ApiReply::envelope(nullptr, 500, std::string("服务器开小差了")));
  };
  const Case cases[] = {
      {"a wrong number", "2381234567", code, {}, "手机号填写错误"},
      {"a short code", "13812345678", "12345", {}, "验证码填写错误"},
      {"a code the service refuses", "13812345678", code, refusedCode, "验证码错误"},
      {"a sign-in the service fails", "13812345678", code, failedLogin, "服务器开小差了"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.why);
    // The server's answers are set before filling and tapping, so the tap sends against them.
    if (test.answer) test.answer();
    // Counting the events seen so far lets waitForTrackedAfter return only the event this tap
    // records.
    const std::size_t seen = tunora::test::trackedRecords(kLoginEvent).size();
    fill(*login, test.phone, test.code);
    tapRightBarButton(*login);
    const QJsonObject event = tunora::test::waitForTrackedAfter(kLoginEvent, seen);
    EXPECT_EQ(event.value("result").toString(), "fail");
    EXPECT_EQ(event.value("fail.reason").toString(), test.reason);
  }

  // And a sign-in that succeeds: the session's token goes to the credential
  // store only.
  server.reply("POST", "common/verify_vcode", ApiReply::envelope({{"token", "verified-secret-7"}}));
  server.reply("POST", "user/login",
               ApiReply::envelope({{"isNew", false},
                                   {"user",
                                    {{"_id", "u42"},
                                     {"token", "session-secret-7"},
                                     {"expire", QDateTime::currentSecsSinceEpoch() + 86400}}}}));
  const std::size_t seen = tunora::test::trackedRecords(kLoginEvent).size();
  fill(*login, "13812345678", code);
  tapRightBarButton(*login);
  ASSERT_TRUE(dismissed());
  EXPECT_EQ(tunora::test::waitForTrackedAfter(kLoginEvent, seen).value("result").toString(), "success");
  for (const QString& secret : secrets) {
    SCOPED_TRACE(secret.toStdString());
    EXPECT_EQ(tunora::test::filesHolding(secret.toUtf8()), QStringList());
    EXPECT_FALSE(messages.all().contains(secret));
  }
}

// After a requested code, the check sends the SMS token and user/login sends the verified token.
// User u42 is stored as signed in and the stack closes.
TEST_F(LoginTest, ExistingAccountIsStoredAndTheStackCloses) {
  QVLoginVC* login = openLogin();
  ASSERT_NE(login, nullptr);
  type(login->loginView()->phoneNumberTextField(), "13812345678");
  server.reply("POST", "common/vcode", ApiReply::envelope({{"seconds", 60}, {"token", "sms-1"}}));
  click(login->loginView()->verifyCodeButton());
  ASSERT_TRUE(waitForOverlay("发送成功"));
  answerSignIn(false);
  type(login->loginView()->verifyCodeTextField(), "123456");
  tapRightBarButton(*login);
  ASSERT_TRUE(dismissed());

  EXPECT_EQ(requestsTo("common/verify_vcode").at(0).param("token"), "sms-1");
  const auto sentLogin = requestsTo("user/login");
  ASSERT_EQ(sentLogin.size(), 1u);
  EXPECT_EQ(sentLogin[0].param("mobile"), "13812345678");
  EXPECT_EQ(sentLogin[0].param("token"), "verified-1");
  const auto user = QVUserModel::currentUser();
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->_id, "u42");
  EXPECT_EQ(user->token, "session-1");
  EXPECT_FALSE(user->isNew);
  EXPECT_EQ(QVUserModel::loginState(), QVUserModel::LoginStateSignedIn);

  login = openLogin();
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->loginView()->phoneNumber(), "") << "a used code is not offered again";
  type(login->loginView()->phoneNumberTextField(), "13812345678");
  // The test clock has not moved, so the same number still reads 59.
  EXPECT_EQ(login->loginView()->verifyCodeButton()->text(), "重新发送(59)") << "its countdown runs on";
  tapLeftBarButton(*login);
  ASSERT_TRUE(dismissed());
}

// A new account pushes the profile editor for u42 onto the login stack, with state
// ProfileIncomplete and no overlay. The editor's back button dismisses the whole stack and the
// state stays ProfileIncomplete.
TEST_F(LoginTest, NewAccountGoesOnToTheProfileInTheSameStackWhoseBackClosesIt) {
  QVLoginVC* login = openLogin();
  ASSERT_NE(login, nullptr);
  answerSignIn(true);
  fill(*login, "13812345678", "123456");
  tapRightBarButton(*login);
  ASSERT_TRUE(waitUntil([&] { return stack_->screens().size() == 2; }));
  auto* edit = qobject_cast<QVUserEditVC*>(stack_->topScreen());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->routeParameters().value("userId"), "u42");
  EXPECT_EQ(QVUserModel::loginState(), QVUserModel::LoginStateProfileIncomplete);
  EXPECT_FALSE(platform::ui::ProgressOverlay::isShowing());

  // The push is finished first, so the back tap does not land during the transition.
  stack_->finishTransition();
  tapLeftBarButton(*edit);
  ASSERT_TRUE(dismissed());
  EXPECT_EQ(QVUserModel::loginState(), QVUserModel::LoginStateProfileIncomplete);
}

}  // namespace
