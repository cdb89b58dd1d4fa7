/*
 * Signs a user in against a running server for screenshots: it asks for a text-message code, reads
 * that code back out of the server's log file, verifies it, logs in and saves the user as current.
 * Each request goes through run(), which waits for the request to finish and turns the completion
 * or error handler into a returned model or an error text. signInForShot returns an error text on
 * failure and an empty optional on success; signOutAfterShot removes the saved user again.
 */
#include "ShotSignIn.h"
#include "network/QVRequestGroup.h"

#include "model/QVUserModel.h"
#include "platform/CredentialStore.h"
#include "social/QVCommonVcodeModel.h"
#include "social/QVLoginAPIs.h"
#include "social/QVUserLoginModel.h"

#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <chrono>
#include <memory>
#include <mutex>

namespace {

constexpr auto kCodeWait = std::chrono::seconds(10);

// The answer of `api`, run to its end on the request queue, or an error text.
template <class Model>
std::shared_ptr<Model> run(const std::shared_ptr<QVBaseAPI>& api, QString& error) {
  // Both handlers capture these locals by reference, so waitUntilFinished must return before they
  // go out of scope; the lock orders the handlers' writes against the read below.
  std::mutex mutex;
  std::shared_ptr<Model> answer;
  api->setCompletionHandler([&](const QVMappedResponse& response) {
    std::lock_guard lock(mutex);
    answer = response.object<Model>();
  });
  api->setErrorHandler([&](const QVAPIError& failure) {
    std::lock_guard lock(mutex);
    error = failure.description();
  });
  QVRequestGroup requests;
  requests.send(api);
  api->waitUntilFinished();
  std::lock_guard lock(mutex);
  // Neither handler set anything, so an empty answer still gets a message naming the API path.
  if (!answer && error.isEmpty()) error = QStringLiteral("%1: no answer").arg(api->apiPath());
  return answer;
}

// The last code the server logged for `mobile`, waiting for it a while.
std::optional<QString> loggedCode(const QString& mobile, const QString& serverLog) {
  const QRegularExpression line(
      QStringLiteral("SMS code for \\+\\d+ %1: (\\d{6})").arg(QRegularExpression::escape(mobile)));
  // The whole log is read afresh every 100 ms until ten seconds have passed; a log that cannot be
  // opened yet just counts as no code.
  const auto until = std::chrono::steady_clock::now() + kCodeWait;
  while (std::chrono::steady_clock::now() < until) {
    QFile log(serverLog);
    if (log.open(QIODevice::ReadOnly)) {
      std::optional<QString> code;
      // Keeps the last match, so when the number was sent several codes the newest one wins.
      for (auto found = line.globalMatch(QString::fromUtf8(log.readAll())); found.hasNext();)
        code = found.next().captured(1);
      if (code) return code;
    }
    QThread::msleep(100);
  }
  return std::nullopt;
}

}  // namespace

std::optional<QString> signInForShot(const QString& mobile, const QString& serverLog) {
  // Installed before any request, so the sign-in uses an in-memory credential store for this run.
  platform::CredentialStore::setShared(std::make_shared<platform::InMemoryCredentialStore>());
  QString error;
  auto request = std::make_shared<QVCommonVcodeAPI>();
  request->mobile = mobile;
  request->time = 1;
  const auto sent = run<QVCommonVcodeModel>(request, error);
  if (!sent) return error;
  const auto code = loggedCode(mobile, serverLog);
  if (!code) return QStringLiteral("no code for %1 in %2").arg(mobile, serverLog);

  auto verify = std::make_shared<QVCommonVerifyVcodeAPI>();
  verify->mobile = mobile;
  verify->vcode = *code;
  // Each step hands on the token of the one before: the send answer's token goes to verify, and
  // verify's token goes to login.
  verify->token = sent->token;
  const auto verified = run<QVCommonVerifyVcodeModel>(verify, error);
  if (!verified) return error;

  auto login = std::make_shared<QVUserLoginAPI>();
  login->mobile = mobile;
  login->token = verified->token;
  const auto answer = run<QVUserLoginModel>(login, error);
  if (!answer || !answer->user) return error;
  // The isNew flag arrives on the login answer, not on the user, so it is copied over before
  // saving.
  answer->user->isNew = answer->isNew;
  QVUserModel::saveCurrentUser(answer->user);
  return std::nullopt;
}

void signOutAfterShot() { QVUserModel::removeCurrentUser(); }
