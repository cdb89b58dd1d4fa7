// Answers reach the social view models on the main thread only: between the
// moment a request's handlers are done on its worker thread and the moment
// the main thread's event loop runs, the view model must still show its old
// state.

#include "LoopbackApiServer.h"
#include "UseLoopbackApi.h"
#include "model/QVUserModel.h"
#include "network/QVAPIQueue.h"
#include "platform/CredentialStore.h"
#include "social/QVNotificationListViewModel.h"
#include "social/QVUserRelationListViewModel.h"
#include "social/QVUserViewModel.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace {

using nlohmann::json;
using tunora::test::ApiReply;
using tunora::test::LoopbackApiServer;
using tunora::test::UseLoopbackApi;

// What a view model shows: still untouched by the answer, or with the whole
// answer in.
struct Probe {
  std::function<bool()> untouched;
  std::function<bool()> answered;
};

// One kind of view model: where its request goes, the answer, and how to
// make and load it.
struct AnswerCase {
  const char* name;
  const char* path;
  json answer;
  std::function<Probe(std::shared_ptr<void>& keep)> makeAndLoad;
};

void PrintTo(const AnswerCase& answerCase, std::ostream* out) { *out << answerCase.name; }

// A list of two users or notices loaded as its first page.
template <class ListViewModel>
Probe loadList(std::shared_ptr<void>& keep, const std::optional<QString>& userId = std::nullopt) {
  auto viewModel = std::make_shared<ListViewModel>();
  if constexpr (std::is_base_of_v<QVUserRelationListViewModel, ListViewModel>) viewModel->userId = userId;
  viewModel->loadData();
  keep = viewModel;
  return {[viewModel] {
            return viewModel->objects()->empty() && viewModel->isLoading() && viewModel->page() == 0 &&
                   !viewModel->isEnd();
          },
          [viewModel] {
            return viewModel->objects()->size() == 2 && viewModel->page() == 1 && !viewModel->isLoading();
          }};
}

Probe loadUser(std::shared_ptr<void>& keep) {
  auto viewModel = std::make_shared<QVUserViewModel>();
  viewModel->_id = QStringLiteral("u1");
  viewModel->loadData();
  keep = viewModel;
  return {[viewModel] { return !viewModel->object() && viewModel->isLoading() && !viewModel->hasAnswer(); },
          [viewModel] {
            const auto user = viewModel->objectAs<QVUserModel>();
            return user && user->nickname == QStringLiteral("小明") && viewModel->hasAnswer() &&
                   !viewModel->isLoading();
          }};
}

json twoUsers() { return json::array({{{"_id", "a"}}, {{"_id", "b"}}}); }

class AnswerThreadTest : public ::testing::TestWithParam<AnswerCase> {
 protected:
  void SetUp() override {
    platform::CredentialStore::setShared(std::make_shared<platform::InMemoryCredentialStore>());
  }

  LoopbackApiServer server;
  UseLoopbackApi useServer{server};
};

TEST_P(AnswerThreadTest, TheAnswerGoesInOnTheMainThread) {
  server.reply("GET", GetParam().path, ApiReply::envelope(GetParam().answer));
  std::shared_ptr<void> viewModel;
  const Probe probe = GetParam().makeAndLoad(viewModel);
  ASSERT_TRUE(server.waitForRequests(1));
  // The request's handlers are done; the main thread has not run since.
  QVAPIQueue::shared().waitUntilAllOperationsAreFinished();
  EXPECT_TRUE(probe.untouched()) << "the answer went in off the main thread";

  EXPECT_TRUE(QTest::qWaitFor(probe.answered, 5000));
}

INSTANTIATE_TEST_SUITE_P(
    ViewModels, AnswerThreadTest,
    ::testing::Values(
        AnswerCase{"NoticeList", "notification",
                   json::array({{{"_id", "n1"}, {"content", "x"}}, {{"_id", "n2"}, {"content", "y"}}}),
                   [](auto& keep) { return loadList<QVNotificationListViewModel>(keep); }},
        AnswerCase{
            "FolloweeList", "user/u1/followee", twoUsers(),
            [](auto& keep) { return loadList<QVUserFolloweeListViewModel>(keep, QStringLiteral("u1")); }},
        AnswerCase{
            "FollowerList", "user/u1/follower", twoUsers(),
            [](auto& keep) { return loadList<QVUserFollowerListViewModel>(keep, QStringLiteral("u1")); }},
        AnswerCase{"UserPage", "user/u1", json{{"_id", "u1"}, {"nickname", "小明"}}, loadUser}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
