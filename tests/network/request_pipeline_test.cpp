/*
 * Drives QVBaseAPI requests end to end against a LoopbackApiServer, which UseLoopbackApi makes the
 * API target, and checks both what the server received (query, body, headers, signatures, client
 * port) and what each handler was given. ProbeAPI turns every override point into a field, so each
 * test sets only the path, method, parameters or mapping it is about, and ProbeAPI also records
 * its main-thread callback. Tests either block in runRequest, whose outcome lists the handler
 * events in the order they fired, or send through the fixture's QVRequestGroup and wait on the
 * request itself. The later tests cover the file cache that local fetch reads before the network
 * answer and writes after a good one.
 */
#include "LoopbackApiServer.h"
#include "MainQueue.h"
#include "RefusingLoopbackPort.h"
#include "RunRequest.h"
#include "UseLoopbackApi.h"
#include "model/QVUserModel.h"
#include "network/QVAPIAnswer.h"
#include "network/QVAPIHelper.h"
#include "network/QVBaseAPI.h"
#include "network/QVRequestCache.h"
#include "network/QVRequestGroup.h"
#include "platform/CredentialStore.h"
#include "platform/DeviceInfo.h"
#include "platform/Dispatch.h"
#include "platform/FilePlaces.h"
#include "platform/NetworkActivityIndicator.h"
#include "platform/NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

using nlohmann::json;
using tunora::test::ApiReply;
using tunora::test::LoopbackApiServer;
using tunora::test::RequestOutcome;
using tunora::test::runRequest;
using tunora::test::UseLoopbackApi;

// A request class whose every override point is a field.
class ProbeAPI : public QVBaseAPI {
 public:
  // Defaults are a GET on "probe" mapped to one QVUserModel, so a test changes only the field it
  // is checking.
  QString path = "probe";
  QVRequestMethod method = QVRequestMethodGET;
  QVAPIParams parameters;
  QVMappedClass resultClass = QVMappedClass::of<QVUserModel>();
  QVMappingType type = QVMappingTypeObject;

  // These are written on whatever thread runs the callback and read on the test thread.
  // mainCallbackValue is a plain optional, so a test reads it only after it has seen mainCallbacks
  // change.
  std::atomic<int> mainCallbacks{0};
  std::atomic<bool> mainCallbackOnMainThread{false};
  std::optional<QVMappedResponse> mainCallbackValue;

  QVRequestMethod requestMethod() const override { return method; }
  QString apiPath() const override { return path; }
  QVAPIParams params() const override { return parameters; }
  QVMappedClass mappedClass() const override { return resultClass; }
  QVMappingType mappingType() const override { return type; }
  // The counter is bumped last, so a waiter that sees mainCallbacks reach 1 also sees the thread
  // flag and the value stored before it.
  void callbackWithMappedResponse(const QVMappedResponse& mapped) override {
    mainCallbackOnMainThread = platform::isMainThread();
    mainCallbackValue = mapped;
    ++mainCallbacks;
  }
};

// Each call makes a new, shared request, because the group and runRequest hold requests by
// shared_ptr (see RequestStaysAliveUntilItHasRun).
std::shared_ptr<ProbeAPI> probe(QVAPIParams params = {}) {
  auto api = std::make_shared<ProbeAPI>();
  api->parameters = std::move(params);
  return api;
}

class RequestPipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test starts with an empty in-memory credential store, so no user signs a request
    // unless the test saves one.
    platform::CredentialStore::setShared(std::make_shared<platform::InMemoryCredentialStore>());
    // Cache files of earlier tests in this process must not answer.
    QDir documents(platform::FilePlaces::documentsFolder());
    // Only plain files are removed, which is enough for the cache files written straight into the
    // documents folder.
    for (const QString& name : documents.entryList(QDir::Files)) documents.remove(name);
  }
  // Runs any main-thread work this test posted while the fixture's server and group still exist.
  void TearDown() override { QCoreApplication::processEvents(); }

  // Expected query text is escaped with QVAPIHelper::encodeUrl, so the device model and system
  // version match even if they hold spaces or reserved characters.
  static std::string escaped(const QString& text) { return QVAPIHelper::encodeUrl(text).toStdString(); }

  // Members are built in declaration order, so useServer is given a server that already exists,
  // and it is destroyed before that server.
  LoopbackApiServer server;
  QVRequestGroup requests;
  UseLoopbackApi useServer{server};
};

// With no parameters of its own, the query holds only the device parameters, sorted by name:
// brand, model, os, osv. No user headers are sent because no user is signed in.
TEST_F(RequestPipelineTest, GetCarriesSortedDeviceParametersAndAValidSignature) {
  server.reply("GET", "probe", ApiReply::envelope(json{{"_id", "u1"}}));
  const RequestOutcome outcome = runRequest(probe());

  ASSERT_EQ(server.receivedCount(), 1u);
  const auto request = server.received().front();
  EXPECT_TRUE(request.signatureValid);
  EXPECT_FALSE(request.hasUserHeaders);
  EXPECT_EQ(request.header("App-Version"), server.credentials().appVersion);
  EXPECT_EQ(request.query, "brand=Apple&model=" + escaped(platform::DeviceInfo::modelName()) +
                               "&os=1&osv=" + escaped(platform::DeviceInfo::systemVersion()));
  EXPECT_EQ(outcome.events, std::vector<std::string>{"completion"});
  EXPECT_EQ(outcome.completion->object<QVUserModel>()->_id, "u1");
}

// The request's own parameters merge with the device ones. "a" sorts first. The clashing "brand"
// and "os" keep the device values and each appears only once. The value of "q" is percent-encoded
// as UTF-8, including its space, & and =, and the server decodes it back unchanged.
TEST_F(RequestPipelineTest, OwnParametersAreEscapedAndDeviceParametersWin) {
  server.reply("GET", "probe", ApiReply::envelope(nullptr));
  runRequest(probe({{"q", QStringLiteral("中 文&=x")},
                    {"brand", QString("Other")},
                    {"os", QString("9")},
                    {"a", QString("1")}}));

  const auto request = server.received().at(0);
  EXPECT_TRUE(request.signatureValid);
  // rfind with start 0 returning 0 is a starts-with check.
  EXPECT_EQ(request.query.rfind("a=1&brand=Apple&model=", 0), 0u) << request.query;
  EXPECT_NE(request.query.find("&os=1&osv="), std::string::npos) << request.query;
  EXPECT_NE(request.query.find("&q=%E4%B8%AD%20%E6%96%87%26%3Dx"), std::string::npos) << request.query;
  EXPECT_EQ(request.param("q"), "中 文&=x");
  EXPECT_EQ(request.paramsNamed("brand"), std::vector<std::string>{"Apple"});
}

struct MethodCase {
  QVRequestMethod method;
  const char* name;
};

// Each instance runs with the full RequestPipelineTest fixture, with one body method as its
// parameter.
class BodyMethodTest : public RequestPipelineTest, public ::testing::WithParamInterface<MethodCase> {};

// For POST, PUT and DELETE the query is empty, and all parameters, device ones included, travel as
// a sorted form body. A list value is sent as one pair per element in sorted order, so {"b","a"}
// goes out as tags[]=a then tags[]=b, with the brackets encoded as %5B%5D.
TEST_P(BodyMethodTest, SendsParametersAsAFormBody) {
  server.reply(GetParam().name, "things/7", ApiReply::envelope(json{{"_id", "u7"}}));
  auto api = probe({{"tags[]", QStringList{"b", "a"}}, {"name", QString("x y")}});
  api->method = GetParam().method;
  api->path = "things/7";
  const RequestOutcome outcome = runRequest(api);

  ASSERT_EQ(server.receivedCount(), 1u);
  const auto request = server.received().front();
  EXPECT_EQ(request.method, GetParam().name);
  EXPECT_TRUE(request.signatureValid);
  EXPECT_EQ(request.query, "");
  EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
  // value_or("") turns a missing header into an empty string, so find fails instead of
  // dereferencing nothing.
  EXPECT_NE(request.header("Accept-Encoding").value_or("").find("gzip"), std::string::npos);
  EXPECT_EQ(request.body.rfind("brand=Apple&model=", 0), 0u) << request.body;
  EXPECT_NE(request.body.find("&name=x%20y&os=1&osv="), std::string::npos) << request.body;
  EXPECT_NE(request.body.find("&tags%5B%5D=a&tags%5B%5D=b"), std::string::npos) << request.body;
  EXPECT_EQ(request.paramsNamed("tags[]"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(outcome.completion->object<QVUserModel>()->_id, "u7");
}

// The lambda names each instance after its method, so a failure reports which method broke, e.g.
// Methods/BodyMethodTest.SendsParametersAsAFormBody/PUT.
INSTANTIATE_TEST_SUITE_P(Methods, BodyMethodTest,
                         ::testing::Values(MethodCase{QVRequestMethodPOST, "POST"},
                                           MethodCase{QVRequestMethodPUT, "PUT"},
                                           MethodCase{QVRequestMethodDELETE, "DELETE"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A result nested `levels` deep in arrays, inside the envelope.
std::string nestedResult(int levels) {
  // For example, levels 2 gives {"code":0,"result":[[]]}. The envelope object adds one more level
  // on top of the arrays.
  return R"({"code":0,"result":)" + std::string(static_cast<std::size_t>(levels), '[') +
         std::string(static_cast<std::size_t>(levels), ']') + "}";
}

// A nullopt errorCode means success is expected. description is compared only on failure, and text
// only on success.
struct AnswerCase {
  const char* name;
  ApiReply reply;
  std::optional<qint64> errorCode;  // nullopt: success
  QString description;
  std::optional<QString> text;  // the mapped text of a success
};

class AnswerTest : public RequestPipelineTest, public ::testing::WithParamInterface<AnswerCase> {};

// Each run fires exactly one handler: one "completion" event for success, or one "error" event
// whose domain, code and description match the case.
TEST_P(AnswerTest, ReportsSuccessOrTheRightError) {
  server.reply("GET", "probe", GetParam().reply);
  const RequestOutcome outcome = runRequest(probe());

  if (GetParam().errorCode) {
    EXPECT_EQ(outcome.events, std::vector<std::string>{"error"});
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, "tunora");
    EXPECT_EQ(outcome.error->code, *GetParam().errorCode);
    EXPECT_EQ(outcome.error->description(), GetParam().description);
  } else {
    EXPECT_EQ(outcome.events, std::vector<std::string>{"completion"});
    ASSERT_TRUE(outcome.completion);
    EXPECT_EQ(outcome.completion->text(), GetParam().text);
  }
}

// A missing code, or code 1, is a success. Status 500 with code 0 is still a success, so the
// envelope decides and not the HTTP status. A body that is not JSON, is empty, or is nested too
// deep gives the code -1 error with the network message. The text code "2" is read as number 2. A
// top-level array and a null result both succeed with no mapped text. kDeepestNesting - 1 arrays
// plus the envelope object reach kDeepestNesting levels in all, which is still accepted.
INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerTest,
    ::testing::Values(
        AnswerCase{"NoCodeIsSuccess", ApiReply::raw(R"({"result":"r"})"), std::nullopt, "", QString("r")},
        AnswerCase{"CodeOneIsSuccess", ApiReply::envelope("r", 1), std::nullopt, "", QString("r")},
        AnswerCase{"TextCodeFailsWithMessage", ApiReply::envelope(nullptr, "2", "已被占用"), 2,
                   QStringLiteral("已被占用"), std::nullopt},
        AnswerCase{"CodeWithoutMessage", ApiReply::envelope(nullptr, 3), 3, QStringLiteral("未知错误"),
                   std::nullopt},
        AnswerCase{"ServerErrorStatusWithCodeZeroIsSuccess", ApiReply::raw(R"({"code":0,"result":"r"})", 500),
                   std::nullopt, "", QString("r")},
        AnswerCase{"NotJson", ApiReply::raw("<html>busy</html>", 502), -1, QStringLiteral("请检查网络连接"),
                   std::nullopt},
        AnswerCase{"EmptyBody", ApiReply::raw("", 200), -1, QStringLiteral("请检查网络连接"), std::nullopt},
        AnswerCase{"TopLevelArrayIsSuccessWithoutValue", ApiReply::raw(R"([{"_id":"u1"}])"), std::nullopt, "",
                   std::nullopt},
        AnswerCase{"ResultAbsent", ApiReply::raw(R"({"code":0})"), std::nullopt, "", std::nullopt},
        AnswerCase{"NullResultCountsAsAbsent", ApiReply::raw(R"({"code":0,"result":null,"message":null})"),
                   std::nullopt, "", std::nullopt},
        // Once walked recursively on the transfer thread, such an answer ended the program.
        AnswerCase{"NestedTooDeepIsTheNetworkError", ApiReply::raw(nestedResult(60000)), -1,
                   QStringLiteral("请检查网络连接"), std::nullopt},
        AnswerCase{"NestedAsDeepAsAllowedIsSuccess",
                   ApiReply::raw(nestedResult(QVAPIAnswer::kDeepestNesting - 1)), std::nullopt, "",
                   std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// In array mapping, null members become empty optionals and a null element is skipped, so three
// elements give two users. api->response() keeps the null element but has lost the null members.
TEST_F(RequestPipelineTest, NullMembersCountAsAbsentAndNullElementsAreDropped) {
  server.reply(
      "GET", "probe",
      ApiReply::raw(R"({"code":0,"result":[{"_id":"u1","nickname":null,"avatar":null},null,{"_id":"u2"}]})"));
  auto api = probe();
  api->type = QVMappingTypeArray;
  const RequestOutcome outcome = runRequest(api);

  ASSERT_TRUE(outcome.completion);
  const auto users = outcome.completion->objects<QVUserModel>();
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[0]->_id, "u1");
  EXPECT_FALSE(users[0]->nickname);
  EXPECT_FALSE(users[0]->avatar);
  EXPECT_EQ(users[1]->_id, "u2");
  EXPECT_EQ(api->response(), json::parse(R"([{"_id":"u1"},null,{"_id":"u2"}])"));
}

TEST_F(RequestPipelineTest, NoConnectionIsTheNetworkError) {
  // Nothing accepts connections at this URL, so the request fails with the same error as a request
  // that gets no answer.
  const tunora::test::RefusingLoopbackPort refusing;
  auto settings = QVAPISettings::current();
  settings.baseUrl = refusing.url() + "/api/";
  QVAPISettings::replaceCurrent(settings);

  const RequestOutcome outcome = runRequest(probe());
  EXPECT_EQ(outcome.events, std::vector<std::string>{"error"});
  EXPECT_EQ(outcome.error, QVAPIError::noAnswer());
}

TEST_F(RequestPipelineTest, UnknownMethodSendsNothingAndFails) {
  auto api = probe();
  // 10005 is outside the method values. buildRequest returns false, and the run reports the
  // no-answer error without contacting the server.
  api->method = static_cast<QVRequestMethod>(10005);
  EXPECT_FALSE(api->buildRequest());
  const RequestOutcome outcome = runRequest(api);
  EXPECT_EQ(outcome.error, QVAPIError::noAnswer());
  EXPECT_EQ(server.receivedCount(), 0u);
}

TEST_F(RequestPipelineTest, HandlersRunOnWorkersAndTheMainCallbackOnTheMainThread) {
  server.reply("GET", "probe", ApiReply::envelope(json{{"_id", "u1"}}));
  auto api = probe();
  const RequestOutcome outcome = runRequest(api);
  // allOnWorkerThreads means the handlers ran off the main thread. The overridden callback comes
  // later on the main thread, so the test waits for it with qWaitFor, which also processes events.
  EXPECT_TRUE(outcome.allOnWorkerThreads);

  ASSERT_TRUE(QTest::qWaitFor([&] { return api->mainCallbacks == 1; }));
  EXPECT_TRUE(api->mainCallbackOnMainThread);
  EXPECT_EQ(api->mainCallbackValue->object<QVUserModel>()->_id, "u1");
}

// Both requests share one group. The first request's completion handler holds its thread, and the
// second request must still complete meanwhile, so handlers in a group must not run one after
// another on a single thread.
TEST_F(RequestPipelineTest, ARequestCompletesWhileAnotherRequestsHandlerIsSlow) {
  server.reply("GET", "slow-handler", ApiReply::envelope("first"));
  server.reply("GET", "probe", ApiReply::envelope("second"));
  std::mutex mutex;
  std::condition_variable changed;
  bool firstHandlerRunning = false;
  bool firstReleased = false;
  bool firstGaveUp = false;
  bool secondCompleted = false;

  auto first = probe();
  first->path = "slow-handler";
  // Holds its thread until released; gives up after a while, so that a
  // pipeline that waits for it fails the test instead of hanging it.
  first->setCompletionHandler([&](const QVMappedResponse&) {
    std::unique_lock lock(mutex);
    firstHandlerRunning = true;
    changed.notify_all();
    // wait_for with a predicate returns false only on timeout, which is recorded as giving up.
    firstGaveUp = !changed.wait_for(lock, std::chrono::seconds(20), [&] { return firstReleased; });
  });
  requests.send(first);
  {
    std::unique_lock lock(mutex);
    // The second request is sent only after the first handler is holding, so the two really
    // overlap.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return firstHandlerRunning; }));
  }

  auto second = probe();
  second->setCompletionHandler([&](const QVMappedResponse&) {
    std::lock_guard lock(mutex);
    secondCompleted = true;
    changed.notify_all();
  });
  requests.send(second);
  bool completedWhileFirstHeld = false;
  {
    std::unique_lock lock(mutex);
    // firstGaveUp is read and firstReleased is set under the same lock the first handler waits on,
    // so its predicate cannot miss the release.
    completedWhileFirstHeld =
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return secondCompleted; }) && !firstGaveUp;
    firstReleased = true;
  }
  changed.notify_all();
  first->waitUntilFinished();
  second->waitUntilFinished();

  EXPECT_TRUE(completedWhileFirstHeld) << "the second request waited for the first one's handler";
  EXPECT_FALSE(firstGaveUp);
  EXPECT_EQ(second->mappedResponse().text(), "second");
}

TEST_F(RequestPipelineTest, FailureSkipsTheMainCallback) {
  // An envelope failure with code 9 goes down the error path. Draining the main queue first makes
  // sure a wrongly queued callback would already have run before mainCallbacks is counted.
  server.reply("GET", "probe", ApiReply::envelope(nullptr, 9, "no"));
  auto api = probe();
  runRequest(api);
  ASSERT_TRUE(tunora::test::waitForMainQueue());
  EXPECT_EQ(api->mainCallbacks, 0);
  EXPECT_EQ(api->error()->code, 9);
}

TEST_F(RequestPipelineTest, SignedInUserIsSignedAndVerified) {
  // The server is given the user's id and token, and saving the current user makes requests carry
  // user headers signed with that token.
  server.addUser("u42", "session-token");
  auto user = std::make_shared<QVUserModel>();
  user->_id = "u42";
  user->token = "session-token";
  QVUserModel::saveCurrentUser(user);
  server.reply("GET", "probe", ApiReply::envelope("ok"));

  const RequestOutcome outcome = runRequest(probe());
  const auto request = server.received().at(0);
  EXPECT_TRUE(request.hasUserHeaders);
  EXPECT_TRUE(request.userSignatureValid);
  EXPECT_EQ(outcome.completion->text(), "ok");
  QVUserModel::removeCurrentUser();
}

// Three sequential requests that arrive from the same client port were carried over one kept-alive
// connection.
TEST_F(RequestPipelineTest, ConnectionsAreReused) {
  server.reply("GET", "probe", ApiReply::envelope("ok"));
  for (int i = 0; i < 3; ++i) runRequest(probe());
  const auto requests = server.received();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].remotePort, requests[0].remotePort);
  EXPECT_EQ(requests[2].remotePort, requests[0].remotePort);
}

// A request cancelled before it is sent fires no handler and reaches no server, yet it still
// reports finished, so waiters do not hang.
TEST_F(RequestPipelineTest, CancelledBeforeStartSendsNothing) {
  server.reply("GET", "probe", ApiReply::envelope("ok"));
  auto api = probe();
  api->cancel();
  const RequestOutcome outcome = runRequest(api);
  EXPECT_TRUE(outcome.events.empty());
  EXPECT_EQ(server.receivedCount(), 0u);
  EXPECT_TRUE(api->isFinished());
}

TEST_F(RequestPipelineTest, CancelledWhileSendingReportsNothing) {
  ApiReply slow = ApiReply::envelope(json{{"_id", "u1"}});
  // The 300 ms delay keeps the answer pending while cancel runs after the server has seen the
  // request. No handler or main callback fires, and nothing is cached even though local fetch is
  // on.
  slow.delay = std::chrono::milliseconds(300);
  server.reply("GET", "probe", slow);
  auto api = probe();
  api->setLocalFetchEnabled(true);
  std::atomic<int> reports{0};
  api->setCompletionHandler([&](const QVMappedResponse&) { ++reports; });
  api->setErrorHandler([&](const QVAPIError&) { ++reports; });
  requests.send(api);
  ASSERT_TRUE(server.waitForRequests(1));
  api->cancel();
  api->waitUntilFinished();
  ASSERT_TRUE(tunora::test::waitForMainQueue());

  EXPECT_EQ(reports, 0);
  EXPECT_EQ(api->mainCallbacks, 0);
  EXPECT_FALSE(QFile::exists(QVRequestCache("probe", {}).filePath()));
}

TEST_F(RequestPipelineTest, CancelledDuringItsCompletionItCachesNothing) {
  server.reply("GET", "probe", ApiReply::envelope(json{{"_id", "u1"}}));
  auto api = probe();
  api->setLocalFetchEnabled(true);
  // The owner goes away while the answer is being handled.
  api->setCompletionHandler([&api = *api](const QVMappedResponse&) { api.cancel(); });
  requests.send(api);
  api->waitUntilFinished();
  EXPECT_FALSE(QFile::exists(QVRequestCache("probe", {}).filePath()));
}

// The group keeps the request alive after the last outside shared_ptr is dropped at the end of the
// block, and releases it once the request has run.
TEST_F(RequestPipelineTest, RequestStaysAliveUntilItHasRun) {
  ApiReply slow = ApiReply::envelope("ok");
  slow.delay = std::chrono::milliseconds(100);
  server.reply("GET", "probe", slow);
  std::atomic<bool> completed{false};
  std::weak_ptr<ProbeAPI> watched;
  {
    auto api = probe();
    api->setCompletionHandler([&](const QVMappedResponse&) { completed = true; });
    watched = api;
    requests.send(api);
  }
  EXPECT_FALSE(watched.expired());
  ASSERT_TRUE(QTest::qWaitFor([&] { return completed && watched.expired(); }, 5000));
}

// Three changes are expected: on for the slow request, on for the fast one, then off when the fast
// one ends, while the slow one is still running. A fourth change, off again, follows when the slow
// request ends.
TEST_F(RequestPipelineTest, IndicatorGoesOffWhenTheFirstRequestEnds) {
  std::vector<bool> settings;
  auto observation = platform::NotificationCenter::defaultCenter().addObserver(
      platform::NetworkActivityIndicator::kDidChange, [&](const platform::Notification& note) {
        settings.push_back(note.userInfo.value("visible").toBool());
      });
  server.reply("GET", "fast", ApiReply::envelope("ok"));
  ApiReply slow = ApiReply::envelope("ok");
  slow.delay = std::chrono::milliseconds(800);
  server.reply("GET", "slow", slow);

  auto slowApi = probe();
  slowApi->path = "slow";
  requests.send(slowApi);
  ASSERT_TRUE(server.waitForRequests(1));
  auto fastApi = probe();
  fastApi->path = "fast";
  runRequest(fastApi);
  ASSERT_TRUE(QTest::qWaitFor([&] { return settings.size() == 3; }));

  EXPECT_FALSE(slowApi->isFinished());
  EXPECT_EQ(settings, (std::vector<bool>{true, true, false}));
  EXPECT_FALSE(platform::NetworkActivityIndicator::shared().isVisible());
  slowApi->waitUntilFinished();
  ASSERT_TRUE(QTest::qWaitFor([&] { return settings.size() == 4; }));
  EXPECT_FALSE(settings.back());
}

// The observer cancels the request at the first change, which happens before the queue starts it.
// So the indicator goes on and then off, and the server receives nothing.
TEST_F(RequestPipelineTest, CancelledAsItIsSentTheIndicatorGoesOffAgain) {
  auto api = probe();
  std::vector<bool> settings;
  // The indicator turns on as the request is sent from the main thread,
  // before the queue starts it: cancelled there, it never starts.
  auto observation = platform::NotificationCenter::defaultCenter().addObserver(
      platform::NetworkActivityIndicator::kDidChange, [&](const platform::Notification& note) {
        settings.push_back(note.userInfo.value("visible").toBool());
        api->cancel();
      });
  requests.send(api);
  api->waitUntilFinished();
  ASSERT_TRUE(tunora::test::waitForMainQueue());

  EXPECT_EQ(settings, (std::vector<bool>{true, false}));
  EXPECT_FALSE(platform::NetworkActivityIndicator::shared().isVisible());
  EXPECT_EQ(server.receivedCount(), 0u);
}

// The request cache.

std::shared_ptr<ProbeAPI> cachedProbe(QVAPIParams params = {}) {
  // The mapping is set to array and local fetch is on, so the cached answer (or none) reaches the
  // local handler before the network answer arrives.
  auto api = probe(std::move(params));
  api->type = QVMappingTypeArray;
  api->setLocalFetchEnabled(true);
  return api;
}

// For example, users({"u1","u2"}) gives [{"_id":"u1"},{"_id":"u2"}].
json users(std::initializer_list<const char*> ids) {
  json array = json::array();
  for (const char* id : ids) array.push_back({{"_id", id}});
  return array;
}

std::vector<QString> idsOf(const QVMappedResponse& mapped) {
  std::vector<QString> ids;
  // A user without an id contributes an empty string, so the list stays the same length as the
  // mapped users.
  for (const auto& user : mapped.objects<QVUserModel>()) ids.push_back(user->_id.value_or(""));
  return ids;
}

TEST_F(RequestPipelineTest, WithNothingCachedTheLocalCallbackStillRunsFirst) {
  server.reply("GET", "probe", ApiReply::envelope(users({"u1"})));
  auto api = cachedProbe();
  // The value starts at 99, so a local handler that never runs cannot pass as a count of 0.
  std::atomic<std::size_t> receivedAtLocalCallback{99};
  api->setLocalCompletionHandler(
      [&](const QVMappedResponse&) { receivedAtLocalCallback = server.receivedCount(); });
  requests.send(api);
  api->waitUntilFinished();
  EXPECT_EQ(receivedAtLocalCallback, 0u);

  // The first run cached ["u1"], so this second run gets it from the local handler before the
  // completion.
  const RequestOutcome outcome = runRequest(cachedProbe());
  ASSERT_EQ(outcome.events, (std::vector<std::string>{"local", "completion"}));
  EXPECT_EQ(idsOf(*outcome.local), std::vector<QString>{"u1"});
}

TEST_F(RequestPipelineTest, FirstRunReportsNoCachedValue) {
  server.reply("GET", "probe", ApiReply::envelope(users({"u1"})));
  // With no file yet, the local event still fires, carrying no value.
  const RequestOutcome outcome = runRequest(cachedProbe());
  ASSERT_EQ(outcome.events, (std::vector<std::string>{"local", "completion"}));
  EXPECT_TRUE(outcome.local->isNone());
}

TEST_F(RequestPipelineTest, CacheHoldsTheRawResultUnderTheHashedName) {
  server.reply("GET", "probe", ApiReply::envelope(users({"u1", "u2"})));
  runRequest(cachedProbe({{"k", QString("v")}}));

  // The file is named by the lowercase MD5 hex of cacheKey(path, params) and sits in the documents
  // folder. It holds the bare result, not the envelope.
  const QString expectedName = QVAPIHelper::md5(QVRequestCache::cacheKey("probe", {{"k", QString("v")}}));
  QFile file(platform::FilePlaces::documentsFolder() + "/" + expectedName);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(json::parse(file.readAll().toStdString()), users({"u1", "u2"}));
  EXPECT_EQ(expectedName, expectedName.toLower());
}

TEST_F(RequestPipelineTest, DifferentParametersUseDifferentCacheFiles) {
  // The server answers with the "k" parameter as the user id, so each cache file holds its own
  // value. "c" was never fetched, so it has nothing cached.
  server.reply("GET", "probe", [](const tunora::test::ReceivedRequest& request) {
    return ApiReply::envelope(users({request.param("k")->c_str()}));
  });
  runRequest(cachedProbe({{"k", QString("a")}}));
  runRequest(cachedProbe({{"k", QString("b")}}));

  EXPECT_EQ(idsOf(*runRequest(cachedProbe({{"k", QString("a")}})).local), std::vector<QString>{"a"});
  EXPECT_EQ(idsOf(*runRequest(cachedProbe({{"k", QString("b")}})).local), std::vector<QString>{"b"});
  EXPECT_TRUE(runRequest(cachedProbe({{"k", QString("c")}})).local->isNone());
}

TEST_F(RequestPipelineTest, ParametersLeftOutOfTheQueryStillTellCacheFilesApart) {
  // The file path depends on every parameter's value, but not on the order the parameters are
  // given in.
  EXPECT_NE(QVRequestCache("probe", {{"api", QString("1")}}).filePath(),
            QVRequestCache("probe", {{"api", QString("2")}}).filePath());
  EXPECT_EQ(QVRequestCache("probe", {{"a", QString("1")}, {"b", QString("2")}}).filePath(),
            QVRequestCache("probe", {{"b", QString("2")}, {"a", QString("1")}}).filePath());
}

struct KeptCacheCase {
  const char* name;
  ApiReply secondReply;
};

class CacheKeptTest : public RequestPipelineTest, public ::testing::WithParamInterface<KeptCacheCase> {};

// An envelope failure, a body that is not JSON, or an answer without a result leaves the earlier
// file as it was, so the third run still reads "old".
TEST_P(CacheKeptTest, LeavesTheOldFileInPlace) {
  server.reply("GET", "probe", ApiReply::envelope(users({"old"})));
  runRequest(cachedProbe());
  server.reply("GET", "probe", GetParam().secondReply);
  runRequest(cachedProbe());

  EXPECT_EQ(idsOf(*runRequest(cachedProbe()).local), std::vector<QString>{"old"});
}

INSTANTIATE_TEST_SUITE_P(Answers, CacheKeptTest,
                         ::testing::Values(KeptCacheCase{"EnvelopeFailure",
                                                         ApiReply::envelope(nullptr, 5, "x")},
                                           KeptCacheCase{"NotJson", ApiReply::raw("oops", 500)},
                                           KeptCacheCase{"ResultAbsent", ApiReply::raw(R"({"code":0})")}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that does not parse gives the local handler no value, and the good network answer then
// replaces it.
TEST_F(RequestPipelineTest, UnreadableCacheFileReportsNoValue) {
  const QVRequestCache cache("probe", {});
  QFile file(cache.filePath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("{not json");
  file.close();
  server.reply("GET", "probe", ApiReply::envelope(users({"u1"})));

  const RequestOutcome outcome = runRequest(cachedProbe());
  ASSERT_EQ(outcome.events, (std::vector<std::string>{"local", "completion"}));
  EXPECT_TRUE(outcome.local->isNone());
  EXPECT_EQ(cache.load(), users({"u1"}));
}

// Without local fetch there is no local event and no cache file.
TEST_F(RequestPipelineTest, WithoutLocalFetchNothingIsCached) {
  server.reply("GET", "probe", ApiReply::envelope(users({"u1"})));
  const RequestOutcome outcome = runRequest(probe());
  EXPECT_EQ(outcome.events, std::vector<std::string>{"completion"});
  EXPECT_FALSE(QFile::exists(QVRequestCache("probe", {}).filePath()));
}

// What one handler saw: which handler, on which thread, and whether the
// answer was already mapped.
struct Delivered {
  std::string handler;
  bool onMainThread = false;
  bool mapped = false;
};

// A group that delivers on the main thread: every handler runs there, the
// cached answer before the network one, each with the model already made.
TEST_F(RequestPipelineTest, AMainThreadGroupDeliversEveryHandlerThereInOrder) {
  // Each case checks the handlers it expects, in order: the local handler always comes first, then
  // either the completion or the error.
  struct Case {
    const char* name;
    ApiReply reply;
    std::vector<std::string> handlers;
  };
  const Case cases[] = {
      {"success", ApiReply::envelope(json{{"_id", "u1"}}), {"local", "completion"}},
      {"failure", ApiReply::envelope(nullptr, 5, "x"), {"local", "error"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.reply("GET", "probe", c.reply);
    auto delivered = std::make_shared<std::vector<Delivered>>();
    // The record is held by shared_ptr and captured by value, so a handler that fires after this
    // loop iteration still writes to a live vector.
    const auto note = [delivered](const char* handler, bool mapped) {
      delivered->push_back({handler, platform::isMainThread(), mapped});
    };
    auto api = probe();
    api->setLocalFetchEnabled(true);
    api->setLocalCompletionHandler([note](const QVMappedResponse&) { note("local", true); });
    api->setCompletionHandler([note](const QVMappedResponse& result) {
      // mapped is true only if the model was already built when the main-thread completion ran.
      note("completion", result.object<QVUserModel>() != nullptr);
    });
    api->setErrorHandler([note](const QVAPIError&) { note("error", true); });
    // Each case has its own main-thread group, destroyed at the end of the iteration.
    QVRequestGroup requests(QVRequestGroup::Delivery::OnMainThread);
    requests.send(api);
    // Draining the main queue after the expected count is reached lets any extra delivery show up
    // in the size check below.
    ASSERT_TRUE(tunora::test::waitUntil([&] { return delivered->size() == c.handlers.size(); }));
    ASSERT_TRUE(tunora::test::waitForMainQueue());
    ASSERT_EQ(delivered->size(), c.handlers.size());
    for (std::size_t i = 0; i < c.handlers.size(); ++i) {
      EXPECT_EQ((*delivered)[i].handler, c.handlers[i]);
      EXPECT_TRUE((*delivered)[i].onMainThread);
      EXPECT_TRUE((*delivered)[i].mapped);
    }
  }
}

// The owner (and its group) gone before the answer reaches the main thread:
// the handler is dropped, though the request ran to its end. The first
// request has left the group's list (a later send drops finished ones), so
// the group's end does not cancel it.
TEST_F(RequestPipelineTest, AMainThreadGroupGoneBeforeDeliveryDropsTheAnswer) {
  server.reply("GET", "probe", ApiReply::envelope(json{{"_id", "u1"}}));
  auto calls = std::make_shared<std::atomic<int>>(0);
  auto first = probe();
  first->setCompletionHandler([calls](const QVMappedResponse&) { ++*calls; });
  {
    QVRequestGroup requests(QVRequestGroup::Delivery::OnMainThread);
    requests.send(first);
    // Its delivery is posted by now; the main thread, blocked here, has not run it.
    first->waitUntilFinished();
    auto second = probe();
    requests.send(second);
    second->waitUntilFinished();
  }
  ASSERT_TRUE(tunora::test::waitForMainQueue());
  // The request was neither cancelled nor left unmapped, yet its handler never ran: only the
  // main-thread delivery was dropped.
  EXPECT_FALSE(first->isCancelled());
  EXPECT_TRUE(first->mappedResponse().object<QVUserModel>() != nullptr);
  EXPECT_EQ(calls->load(), 0);
}

}  // namespace
