/*
 * Tests the view models behind list and detail screens: the object list of QVBaseListViewModel,
 * the delivery of finishLoadingData to screens through QVWeakScreen, and the paging, single-object
 * and cached-config loads against a loopback API server. Each list change publishes a new array,
 * so a reader holding objects() keeps a whole snapshot while the main thread writes. Answers from
 * the network are applied only when the main thread's event loop runs, which the tests show by
 * draining the API queue before letting the loop turn. PagingTest installs a fresh in-memory
 * credential store, serves replies from the loopback server and attaches a RecordingScreen; the
 * object and config fixtures build on it.
 */
#include "LoopbackApiServer.h"
#include "RequestWaits.h"
#include "UseLoopbackApi.h"
#include "model/QVBannerModel.h"
#include "model/QVUserModel.h"
#include "network/QVAPIQueue.h"
#include "network/QVBaseAPI.h"
#include "network/QVRequestCache.h"
#include "platform/CredentialStore.h"
#include "platform/Dispatch.h"
#include "screens/QVBaseListViewModel.h"
#include "screens/QVBaseViewModel.h"
#include "screens/QVCommonConfigViewModel.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <tuple>

namespace {

using nlohmann::json;
using tunora::test::ApiReply;
using tunora::test::LoopbackApiServer;
using tunora::test::ReceivedRequest;
using tunora::test::UseLoopbackApi;
using Objects = QVBaseListViewModel::Objects;

// How long an answer may take to go in: an upper bound, met at once as a
// rule. The first request of a process under ThreadSanitizer, with the
// other suites starting beside it, took more than 5 s.
constexpr int kViewModelAnswerWaitMs = 20000;

// Builds a user with an id and, when given, a nickname; users compare equal by id alone, so the
// nickname lets a case make two equal users that differ in another field.
std::shared_ptr<QVUserModel> user(const QString& id, const QString& nickname = {}) {
  auto model = std::make_shared<QVUserModel>();
  model->_id = id;
  if (!nickname.isEmpty()) model->nickname = nickname;
  return model;
}

// One fresh user per id, in order; repeated ids give distinct objects that still compare equal.
Objects users(const QStringList& ids) {
  Objects objects;
  for (const QString& id : ids) objects.push_back(user(id));
  return objects;
}

// Reads the list back as ids through the typed view; a user without an id shows as an empty
// string.
QStringList idsOf(const QVBaseListViewModel& viewModel) {
  QStringList ids;
  for (const auto& model : viewModel.objectsAs<QVUserModel>()) ids << model->_id.value_or("");
  return ids;
}

// A screen that counts what it is told, and runs `onFinish` each time.
class RecordingScreen : public QVViewModelScreen {
 public:
  // Counts calls that arrive off the main thread, runs onFinish, and bumps finishCount last, so a
  // test waiting on finishCount sees onFinish's effects already done.
  void finishLoadingData() override {
    if (!platform::isMainThread()) ++toldOffMainThread;
    if (onFinish) onFinish();
    ++finishCount;
  }
  std::function<void()> onFinish;
  // Atomic so a call on any thread can be counted without a data race while the main thread polls.
  std::atomic<int> finishCount{0};
  std::atomic<int> toldOffMainThread{0};
};

// The list operations.

struct ListCase {
  // Also becomes the generated test name, so it must be unique in the suite and made of letters,
  // digits and underscores.
  const char* name;
  QStringList initial;
  std::function<void(QVBaseListViewModel&)> change;
  QStringList expected;
};

class ListOperationTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListOperationTest, ReplacesTheArrayWithTheChangedOne) {
  auto viewModel = std::make_shared<QVBaseListViewModel>();
  viewModel->setObjects(users(GetParam().initial));
  // The array as published before the change; it must keep its old size afterwards.
  const auto before = viewModel->objects();

  GetParam().change(*viewModel);

  EXPECT_EQ(idsOf(*viewModel), GetParam().expected);
  // The array a reader held is never changed in place.
  EXPECT_EQ(before->size(), static_cast<std::size_t>(GetParam().initial.size()));
  // A change that leaves the contents as they were, such as adding nullptr or removing a range
  // past the end, must not publish a new array at all.
  if (GetParam().expected == GetParam().initial) {
    EXPECT_EQ(viewModel->objects(), before);
  }
}

const QStringList kFive{"a", "b", "c", "d", "e"};

// The cases pin down the edge rules: addObjectsFromArray with true skips items equal to ones
// already listed; insertObject takes an index up to the count and ignores one beyond it;
// removeObject drops every equal item; removeObjectsInRange(start, length) clips the length at the
// end, so (3, 10) on five items leaves a, b, c, and does nothing when start is at or past the
// count; null objects are ignored.
INSTANTIATE_TEST_SUITE_P(
    Operations, ListOperationTest,
    ::testing::Values(
        ListCase{"AddObject", {"a"}, [](auto& vm) { vm.addObject(user("b")); }, {"a", "b"}},
        ListCase{"AddNoObject", {"a"}, [](auto& vm) { vm.addObject(nullptr); }, {"a"}},
        ListCase{"AddArray",
                 {"a"},
                 [](auto& vm) {
                   // Without the second argument nothing is skipped, so a appears twice.
                   vm.addObjectsFromArray(users({"a", "b"}));
                 },
                 {"a", "a", "b"}},
        ListCase{"AddEmptyArray", {"a"}, [](auto& vm) { vm.addObjectsFromArray({}, true); }, {"a"}},
        ListCase{"AddSkippingItemsAlreadyShown",
                 {"a", "b"},
                 [](auto& vm) {
                   vm.addObjectsFromArray(users({"b", "c"}), true);
                 },
                 {"a", "b", "c"}},
        ListCase{"EqualItemsWithinOnePageBothStay",
                 {"a"},
                 [](auto& vm) {
                   // a is already shown and is dropped, while both c's stay: new items are checked
                   // only against the existing list, not against each other.
                   vm.addObjectsFromArray(users({"c", "c", "a"}), true);
                 },
                 {"a", "c", "c"}},
        ListCase{"UsersAreEqualByIdAlone",
                 {"a"},
                 [](auto& vm) { vm.addObjectsFromArray({user("a", "other nickname")}, true); },
                 {"a"}},
        ListCase{
            "InsertAtFront", {"a", "b"}, [](auto& vm) { vm.insertObject(user("z"), 0); }, {"z", "a", "b"}},
        ListCase{"InsertAtCountAppends",
                 {"a", "b"},
                 [](auto& vm) { vm.insertObject(user("z"), 2); },
                 {"a", "b", "z"}},
        ListCase{
            "InsertBeyondCount", {"a", "b"}, [](auto& vm) { vm.insertObject(user("z"), 3); }, {"a", "b"}},
        ListCase{"InsertNoObject", {"a"}, [](auto& vm) { vm.insertObject(nullptr, 0); }, {"a"}},
        ListCase{"RemoveEveryEqualItem",
                 {"a", "b", "a", "c"},
                 [](auto& vm) { vm.removeObject(user("a", "x")); },
                 {"b", "c"}},
        ListCase{"RemoveNoObject", {"a"}, [](auto& vm) { vm.removeObject(nullptr); }, {"a"}},
        ListCase{"RemoveRangeCutAtTheEnd",
                 kFive,
                 [](auto& vm) { vm.removeObjectsInRange(3, 10); },
                 {"a", "b", "c"}},
        ListCase{
            "RemoveRangeInside", kFive, [](auto& vm) { vm.removeObjectsInRange(1, 2); }, {"a", "d", "e"}},
        ListCase{"RemoveRangeAtTheEnd", kFive, [](auto& vm) { vm.removeObjectsInRange(5, 1); }, kFive},
        ListCase{"RemoveRangePastTheEnd", kFive, [](auto& vm) { vm.removeObjectsInRange(9, 1); }, kFive},
        ListCase{"RemoveAll", kFive, [](auto& vm) { vm.removeAllObjects(); }, {}},
        ListCase{"RemoveAllFromEmpty", {}, [](auto& vm) { vm.removeAllObjects(); }, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Banners have no id, so equality takes every field: i1/l1 matches the shown banner and is
// skipped, i1/l2 differs in link and is added, leaving two.
TEST(ListDuplicateTest, OtherModelsAreEqualOnlyWithEveryFieldEqual) {
  const auto banner = [](const char* image, const char* link) {
    auto model = std::make_shared<QVBannerModel>();
    model->imageUrl = image;
    model->link = link;
    return model;
  };
  auto viewModel = std::make_shared<QVBaseListViewModel>();
  viewModel->setObjects({banner("i1", "l1")});
  viewModel->addObjectsFromArray({banner("i1", "l1"), banner("i1", "l2")}, true);

  const auto banners = viewModel->objectsAs<QVBannerModel>();
  ASSERT_EQ(banners.size(), 2u);
  EXPECT_EQ(banners[1]->link, "l2");
}

TEST(ListStateTest, LoadDataAndLoadMoreDataDoTheBasePart) {
  auto viewModel = std::make_shared<QVBaseListViewModel>();
  viewModel->setPage(4);
  viewModel->setIsEnd(true);
  // loadData resets page to 0, clears isEnd and sets isLoading.
  viewModel->loadData();
  EXPECT_EQ(viewModel->page(), 0u);
  EXPECT_TRUE(viewModel->isLoading());
  EXPECT_FALSE(viewModel->isEnd());

  viewModel->setIsLoading(false);
  viewModel->setPage(3);
  // loadMoreData sets isLoading but leaves page 3 as it was.
  viewModel->loadMoreData();
  EXPECT_TRUE(viewModel->isLoading());
  EXPECT_EQ(viewModel->page(), 3u);

  viewModel->setPreviousOffset({0, 120.5});
  EXPECT_EQ(viewModel->previousOffset(), (QVBaseListViewModel::Point{0, 120.5}));
}

TEST(ListStateTest, ReadersSeeWholeArraysWhileTheMainThreadReplacesThem) {
  auto viewModel = std::make_shared<QVBaseListViewModel>();
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  // A worker reads (a screen's cell set-up, a request being built) while the
  // main thread writes.
  std::thread reader([&] {
    while (!done) {
      const auto snapshot = viewModel->objects();
      // Generations that are multiples of 50 start empty until addObject runs, so an empty
      // snapshot is skipped rather than read.
      if (snapshot->empty()) continue;
      // Every object written in this test is a QVUserModel, so the downcast holds.
      const auto& first = static_cast<const QVUserModel&>(*snapshot->front());
      const int generation = first._id->toInt();
      // Generation n is published as n % 50 copies and then one more after addObject; e.g. 1999
      // gives 49 or 50. Any other size, or an item unlike the first, means the reader saw a mix of
      // two arrays.
      const std::size_t expectedSizes[] = {static_cast<std::size_t>(generation % 50),
                                           static_cast<std::size_t>(generation % 50) + 1};
      if (snapshot->size() != expectedSizes[0] && snapshot->size() != expectedSizes[1]) ++torn;
      for (const auto& object : *snapshot) {
        if (!object->isEqual(first)) ++torn;
      }
    }
  });
  // Generation n is n copies of the user with id n.
  for (int generation = 1; generation <= 2000; ++generation) {
    Objects objects(static_cast<std::size_t>(generation % 50), user(QString::number(generation)));
    viewModel->setObjects(std::move(objects));
    viewModel->addObject(user(QString::number(generation)));
  }
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0);
  // For 2000, 2000 % 50 is 0, so setObjects leaves the list empty and addObject leaves a single
  // user 2000.
  EXPECT_EQ(idsOf(*viewModel), QStringList(1, "2000"));
}

TEST(ListStateTest, TypedReadsOnAWorkerSurviveTheMainThreadReplacingTheList) {
  auto viewModel = std::make_shared<QVBaseListViewModel>();
  std::atomic<bool> done{false};
  std::atomic<int> mixed{0};
  std::thread reader([&] {
    while (!done) {
      const auto typed = viewModel->objectsAs<QVUserModel>();
      for (const auto& model : typed) {
        // All copies in one generation share an id; a different one means the typed list mixed two
        // arrays. An empty typed list skips the loop, so front() is only read when an item exists.
        if (model->_id != typed.front()->_id) ++mixed;
      }
    }
  });
  // Generation n is a few copies of the user with id n.
  for (int generation = 1; generation <= 20000; ++generation) {
    // Sizes run from 1 to 7 (n % 7 + 1), so every generation writes at least one item.
    viewModel->setObjects(
        Objects(static_cast<std::size_t>(generation % 7 + 1), user(QString::number(generation))));
  }
  done = true;
  reader.join();
  EXPECT_EQ(mixed, 0);
}

#ifdef TUNORA_THREAD_CHECKS
// Builds with thread checks stop at the first write off the main thread,
// where it is made, instead of letting a screen read a half-made state.
struct OffMainWriteCase {
  const char* name;
  std::function<void()> write;
};

// Lets gtest print a failing case by its name instead of the raw bytes of the struct.
void PrintTo(const OffMainWriteCase& writeCase, std::ostream* out) { *out << writeCase.name; }

class OffMainWriteTest : public ::testing::TestWithParam<OffMainWriteCase> {};

TEST_P(OffMainWriteTest, StopsTheProgram) {
  // The threadsafe style re-runs the test binary for the death check instead of forking a process
  // that already has threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The write runs on a new thread so it happens off the main thread; the process must die with a
  // message containing this text.
  EXPECT_DEATH(std::thread(GetParam().write).join(), "off the main thread");
}

INSTANTIATE_TEST_SUITE_P(
    Writes, OffMainWriteTest,
    ::testing::Values(
        OffMainWriteCase{"ListObjects",
                         [] { std::make_shared<QVBaseListViewModel>()->setObjects(users({"a"})); }},
        OffMainWriteCase{"ListChange", [] { std::make_shared<QVBaseListViewModel>()->addObject(user("a")); }},
        OffMainWriteCase{"ListLoading", [] { std::make_shared<QVBaseListViewModel>()->setIsLoading(true); }},
        OffMainWriteCase{"ListPage", [] { std::make_shared<QVBaseListViewModel>()->setPage(2); }},
        OffMainWriteCase{"ListBasePart", [] { std::make_shared<QVBaseListViewModel>()->loadData(); }},
        OffMainWriteCase{"Object",
                         [] {
                           // loadData does nothing here so the case exercises setObject alone.
                           class Plain : public QVBaseViewModel {
                            public:
                             void loadData() override {}
                           };
                           std::make_shared<Plain>()->setObject(user("a"));
                         }}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

// What screens are told, and when.

TEST(ScreenDeliveryTest, HooksRunOnTheMainThreadInTheOrderReported) {
  QStringList told;
  RecordingScreen first;
  RecordingScreen second;
  first.onFinish = [&] { told << "first"; };
  second.onFinish = [&] { told << "second"; };
  // The weak links are made on the main thread and copied into the worker; calls through them from
  // the worker are queued for the main thread, not run in place.
  std::thread worker([links = std::vector{QVWeakScreen(&first), QVWeakScreen(&second)}] {
    // The order 0, 1, 0 checks that deliveries keep their reported order both across screens and
    // for one screen.
    for (const int index : {0, 1, 0}) links[static_cast<std::size_t>(index)].finishLoadingData();
  });
  worker.join();
  EXPECT_TRUE(told.isEmpty()) << "nothing runs on the worker";
  // qWaitFor spins the main event loop, which is where the queued hooks run.
  ASSERT_TRUE(QTest::qWaitFor([&] { return told.size() == 3; }, 2000));
  EXPECT_EQ(told, (QStringList{"first", "second", "first"}));
  EXPECT_EQ(first.toldOffMainThread + second.toldOffMainThread, 0);
}

TEST(ScreenDeliveryTest, AHookQueuedForAScreenDestroyedMeanwhileIsDropped) {
  int calls = 0;
  auto screen = std::make_unique<RecordingScreen>();
  screen->onFinish = [&] { ++calls; };
  const QVWeakScreen link(screen.get());
  std::thread worker([link] { link.finishLoadingData(); });
  worker.join();
  // The screen is destroyed after the hook is queued but before the main loop runs, so the queued
  // hook must find the link detached and do nothing.
  screen.reset();
  ASSERT_TRUE(tunora::test::waitForMainQueue());
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(link.isAttached());
}

// The paging contract against the API server.

class UserListAPI : public QVBaseAPI {
 public:
  quint64 page = 0;
  QString apiPath() const override { return QStringLiteral("users"); }
  // Always sends limit as kPageSize; page is sent only from 1 on, so the first request carries no
  // page parameter, as FullPageThenEmptyPageEndsTheList checks.
  QVAPIParams params() const override {
    QVAPIParams params{{QStringLiteral("limit"), QString::number(QVBaseListViewModel::kPageSize)}};
    if (page > 0) params.emplace(QStringLiteral("page"), QString::number(page));
    return params;
  }
  QVMappedClass mappedClass() const override { return QVMappedClass::of<QVUserModel>(); }
  QVMappingType mappingType() const override { return QVMappingTypeArray; }
};

class UserListViewModel : public QVBaseListViewModel {
 public:
  void loadData() override { loadPage(PageKind::First); }
  void loadMoreData() override { loadPage(PageKind::Next); }

 private:
  void loadPage(PageKind kind) {
    // No request is sent when beginPage refuses, which it does while a load is running. After it,
    // page() is the page to fetch: 0 on a first load, 1 once one page is in.
    if (!beginPage(kind)) return;
    auto api = std::make_shared<UserListAPI>();
    api->page = page();
    sendPageRequest(api, kind);
  }
};

// Builds count users with ids u<first> onward; e.g. (18, 4) gives u18, u19, u20, u21.
json userPage(int first, int count) {
  json page = json::array();
  for (int i = first; i < first + count; ++i) page.push_back({{"_id", "u" + std::to_string(i)}});
  return page;
}

class PagingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::CredentialStore::setShared(std::make_shared<platform::InMemoryCredentialStore>());
    viewModel->setBaseListVC(&screen);
  }

  // Answers page n (0 when absent) from `pages`; a missing page is an error.
  void servePages(std::map<int, ApiReply> pages) {
    server.reply("GET", "users", [pages = std::move(pages)](const ReceivedRequest& request) {
      // A request without page counts as page 0; an unlisted page gets a 500 envelope, which the
      // view model takes as a failed page.
      const int page = std::stoi(request.param("page").value_or("0"));
      const auto it = pages.find(page);
      return it != pages.end() ? it->second : ApiReply::envelope(nullptr, 500, "no page");
    });
  }

  void waitForTold(int times) {
    // ASSERT in a void helper returns only from the helper, so after a timeout the test goes on
    // and fails on later checks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.finishCount == times; }, kViewModelAnswerWaitMs));
    EXPECT_FALSE(viewModel->isLoading());
    EXPECT_EQ(screen.toldOffMainThread, 0);
  }

  // Declaration order matters: useServer needs server built first, and viewModel, declared after
  // screen, is destroyed before the screen it points at.
  LoopbackApiServer server;
  UseLoopbackApi useServer{server};
  RecordingScreen screen;
  std::shared_ptr<UserListViewModel> viewModel = std::make_shared<UserListViewModel>();
};

TEST_F(PagingTest, FullPageThenEmptyPageEndsTheList) {
  servePages({{0, ApiReply::envelope(userPage(0, 20))}, {1, ApiReply::envelope(json::array())}});
  viewModel->loadData();
  waitForTold(1);
  // One page in, so page() now names the next page to fetch.
  EXPECT_EQ(viewModel->page(), 1u);
  EXPECT_FALSE(viewModel->isEnd());
  EXPECT_EQ(viewModel->objects()->size(), 20u);
  EXPECT_FALSE(server.received().at(0).param("page"));

  viewModel->tryLoadMoreData();
  waitForTold(2);
  EXPECT_EQ(server.received().at(1).param("page"), "1");
  // An empty page ends the list, yet page still moves on to 2 and the 20 items stay.
  EXPECT_TRUE(viewModel->isEnd());
  EXPECT_EQ(viewModel->page(), 2u);
  EXPECT_EQ(viewModel->objects()->size(), 20u);

  // With isEnd set, tryLoadMoreData sends nothing, so the count stays at 2.
  viewModel->tryLoadMoreData();
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  EXPECT_EQ(server.receivedCount(), 2u);

  // loadData starts over from page 0 even after the list has ended, and clears isEnd.
  viewModel->loadData();
  waitForTold(3);
  EXPECT_EQ(server.receivedCount(), 3u);
  EXPECT_FALSE(viewModel->isEnd());
  EXPECT_EQ(viewModel->page(), 1u);
}

TEST_F(PagingTest, PagesGoInOnlyOnTheMainThread) {
  servePages({{0, ApiReply::envelope(userPage(0, 20))}});
  viewModel->loadData();
  ASSERT_TRUE(server.waitForRequests(1));
  // The handlers are done; the main thread has not run since.
  QVAPIQueue::shared().waitUntilAllOperationsAreFinished();
  EXPECT_TRUE(viewModel->objects()->empty());
  EXPECT_TRUE(viewModel->isLoading());
  EXPECT_EQ(viewModel->page(), 0u);

  // waitForTold spins the main loop; only then do items, page and isLoading change, all together.
  waitForTold(1);
  EXPECT_EQ(viewModel->objects()->size(), 20u);
  EXPECT_EQ(viewModel->page(), 1u);
}

TEST_F(PagingTest, AFailureGoesInOnlyOnTheMainThread) {
  // No pages listed, so page 0 gets the 500 reply.
  servePages({});
  viewModel->loadData();
  ASSERT_TRUE(server.waitForRequests(1));
  QVAPIQueue::shared().waitUntilAllOperationsAreFinished();
  EXPECT_TRUE(viewModel->isLoading());
  EXPECT_FALSE(viewModel->isEnd());

  waitForTold(1);
  // A failed first page marks the list ended, applied on the main thread like a success.
  EXPECT_TRUE(viewModel->isEnd());
}

TEST_F(PagingTest, TheScreenIsToldOncePerPageWithThePageInPlace) {
  servePages({{0, ApiReply::envelope(userPage(0, 20))}, {1, ApiReply::envelope(json::array())}});
  // Items, isLoading and isEnd as the screen saw them.
  using Seen = std::tuple<std::size_t, bool, bool>;
  std::vector<Seen> seen;
  screen.onFinish = [&] {
    seen.emplace_back(viewModel->objects()->size(), viewModel->isLoading(), viewModel->isEnd());
  };
  viewModel->loadData();
  waitForTold(1);
  viewModel->tryLoadMoreData();
  waitForTold(2);
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  // The screen is told after the state is updated: on each call isLoading is already false, and on
  // the second the empty page has already set isEnd.
  EXPECT_EQ(seen, (std::vector<Seen>{{20, false, false}, {20, false, true}}));
}

TEST_F(PagingTest, NextPageSkipsItemsAlreadyShown) {
  json second = userPage(18, 4);  // u18, u19 repeat the first page
  second.push_back({{"_id", "u21"}});
  servePages({{0, ApiReply::envelope(userPage(0, 20))}, {1, ApiReply::envelope(second)}});
  viewModel->loadData();
  waitForTold(1);
  viewModel->tryLoadMoreData();
  waitForTold(2);

  const QStringList ids = idsOf(*viewModel);
  // 20 + 3 = 23: u18 and u19 are skipped as already shown, while u20 and both u21 of this page are
  // added.
  EXPECT_EQ(ids.size(), 23);
  EXPECT_EQ(ids.count("u19"), 1);
  EXPECT_EQ(ids.count("u21"), 2);
  EXPECT_EQ(ids.last(), "u21");
}

TEST_F(PagingTest, FailedNextPageStopsLoadingMoreUntilReloaded) {
  // Only page 0 is served, so the next page fails.
  servePages({{0, ApiReply::envelope(userPage(0, 20))}});
  viewModel->loadData();
  waitForTold(1);
  viewModel->tryLoadMoreData();
  waitForTold(2);
  // The failed next page sets isEnd and leaves page at 1 and the 20 items as they were, so no
  // further tryLoadMoreData gets through.
  EXPECT_TRUE(viewModel->isEnd());
  EXPECT_EQ(viewModel->page(), 1u);
  EXPECT_EQ(viewModel->objects()->size(), 20u);

  viewModel->tryLoadMoreData();
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  EXPECT_EQ(server.receivedCount(), 2u);
}

TEST_F(PagingTest, FirstPageReplacesTheList) {
  servePages({{0, ApiReply::envelope(userPage(100, 2))}});
  // loadData replaces rather than appends, so this old item must be gone.
  viewModel->setObjects(users({"old"}));
  viewModel->loadData();
  waitForTold(1);
  EXPECT_EQ(idsOf(*viewModel), (QStringList{"u100", "u101"}));
}

TEST_F(PagingTest, AfterAMemoryWarningOnlyLoadDataLoads) {
  servePages({{0, ApiReply::envelope(userPage(0, 20))}, {1, ApiReply::envelope(userPage(20, 20))}});
  viewModel->setIsMemoryWarning(true);
  // Under a memory warning tryLoadMoreData sends nothing.
  viewModel->tryLoadMoreData();
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  EXPECT_EQ(server.receivedCount(), 0u);

  viewModel->loadData();
  waitForTold(1);
  // loadData is not blocked and does not clear the flag, so this call still sends nothing.
  viewModel->tryLoadMoreData();
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  EXPECT_EQ(server.receivedCount(), 1u);
  EXPECT_TRUE(viewModel->isMemoryWarning());
}

TEST_F(PagingTest, LoadsAreRefusedWhileOneIsUnderWay) {
  ApiReply slow = ApiReply::envelope(userPage(0, 20));
  // The delay keeps the first load running while the other three calls are made; each is refused.
  slow.delay = std::chrono::milliseconds(200);
  servePages({{0, slow}});
  viewModel->loadData();
  viewModel->loadData();
  viewModel->loadMoreData();
  viewModel->tryLoadMoreData();
  waitForTold(1);
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  EXPECT_EQ(server.receivedCount(), 1u);
}

TEST_F(PagingTest, AGoneViewModelOrScreenIsNotCalled) {
  ApiReply slow = ApiReply::envelope(userPage(0, 20));
  slow.delay = std::chrono::milliseconds(150);
  servePages({{0, slow}});
  auto shortLived = std::make_shared<UserListViewModel>();
  {
    RecordingScreen goneScreen;
    shortLived->setBaseListVC(&goneScreen);
    // The screen dies before any load, leaving the link detached; the view model still takes its
    // page in, with no one to tell.
    EXPECT_TRUE(shortLived->baseListVC().refersTo(&goneScreen));
  }
  EXPECT_FALSE(shortLived->baseListVC().isAttached());
  shortLived->loadData();
  shortLived->loadData();  // refused while loading
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shortLived->isLoading(); }, kViewModelAnswerWaitMs));
  EXPECT_EQ(shortLived->objects()->size(), 20u);

  viewModel->loadData();
  // The view model is released while its request is out; the answer must reach neither it nor the
  // fixture's screen.
  viewModel.reset();
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  EXPECT_EQ(screen.finishCount, 0);
}

// The one-object view model.

class UserAPI : public QVBaseAPI {
 public:
  QString apiPath() const override { return QStringLiteral("user/u1"); }
  QVMappedClass mappedClass() const override { return QVMappedClass::of<QVUserModel>(); }
};

class UserViewModel : public QVBaseViewModel {
 public:
  void loadData() override {
    // Refuses while a load is running, so the second loadData in the success test sends nothing.
    if (!beginLoading()) return;
    sendObjectRequest(std::make_shared<UserAPI>());
  }
};

class ObjectViewModelTest : public PagingTest {
 protected:
  void SetUp() override {
    PagingTest::SetUp();
    // The fixture's list viewModel stays attached to the same screen but never loads, so every
    // tell counted comes from objectViewModel.
    objectViewModel->setBaseListVC(&screen);
  }
  std::shared_ptr<UserViewModel> objectViewModel = std::make_shared<UserViewModel>();
};

TEST_F(ObjectViewModelTest, SuccessKeepsTheObjectAndTellsTheScreen) {
  ApiReply slow = ApiReply::envelope(json{{"_id", "u1"}, {"nickname", "N"}});
  // The delay keeps the first load running while the second call is made.
  slow.delay = std::chrono::milliseconds(100);
  server.reply("GET", "user/u1", slow);
  objectViewModel->loadData();
  EXPECT_TRUE(objectViewModel->isLoading());
  objectViewModel->loadData();
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen.finishCount == 1; }, kViewModelAnswerWaitMs));

  EXPECT_FALSE(objectViewModel->isLoading());
  ASSERT_TRUE(objectViewModel->objectAs<QVUserModel>());
  EXPECT_EQ(objectViewModel->objectAs<QVUserModel>()->nickname, "N");
  EXPECT_EQ(server.receivedCount(), 1u);
}

TEST_F(ObjectViewModelTest, TheObjectGoesInOnlyOnTheMainThread) {
  server.reply("GET", "user/u1", ApiReply::envelope(json{{"_id", "u1"}, {"nickname", "N"}}));
  objectViewModel->loadData();
  ASSERT_TRUE(server.waitForRequests(1));
  QVAPIQueue::shared().waitUntilAllOperationsAreFinished();
  EXPECT_EQ(objectViewModel->object(), nullptr);
  EXPECT_TRUE(objectViewModel->isLoading());

  ASSERT_TRUE(QTest::qWaitFor([&] { return screen.finishCount == 1; }, kViewModelAnswerWaitMs));
  EXPECT_FALSE(objectViewModel->isLoading());
  ASSERT_TRUE(objectViewModel->objectAs<QVUserModel>());
}

TEST_F(ObjectViewModelTest, FailureOnlyClearsLoading) {
  server.reply("GET", "user/u1", ApiReply::envelope(nullptr, 404, "no user"));
  // A 404 leaves this object in place, clears isLoading and does not tell the screen.
  objectViewModel->setObject(user("before"));
  objectViewModel->loadData();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !objectViewModel->isLoading(); }, kViewModelAnswerWaitMs));
  // Waits for the request to finish so a late tell would still be counted.
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  EXPECT_EQ(objectViewModel->objectAs<QVUserModel>()->_id, "before");
  EXPECT_EQ(screen.finishCount, 0);
}

// The configuration list.

class ConfigViewModelTest : public PagingTest {
 protected:
  void SetUp() override {
    PagingTest::SetUp();
    // Removes the cache file for this path and key so every test starts with no cached banners;
    // the same QVRequestCache construction finds the file again later.
    QFile::remove(QVRequestCache("common/config", {{"key", QString("index_banner")}}).filePath());
    config->key = "index_banner";
    config->setBaseListVC(&screen);
  }

  static json banners(std::initializer_list<const char*> images) {
    json array = json::array();
    // Every banner gets the same link, so banners differ only by image.
    for (const char* image : images) array.push_back({{"imageUrl", image}, {"link", "tunora://x"}});
    return array;
  }

  QStringList imagesOf() const {
    QStringList images;
    for (const auto& banner : config->objectsAs<QVBannerModel>()) images << banner->imageUrl.value_or("");
    return images;
  }

  // Waits for the request itself, which writes the cache after the view
  // model has its answer.
  void loadAndWait() {
    config->loadData();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !config->isLoading(); }, kViewModelAnswerWaitMs));
    // The screen hears of it on a later turn of the main loop.
    ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  }

  std::shared_ptr<QVCommonConfigViewModel> config = std::make_shared<QVCommonConfigViewModel>();
};

TEST_F(ConfigViewModelTest, ShowsTheCachedBannersFirstThenTheAnswer) {
  server.reply("GET", "common/config", ApiReply::envelope(banners({"cached.png"})));
  loadAndWait();
  EXPECT_EQ(server.received().at(0).param("key"), "index_banner");
  // With no cache yet, the screen is told once, when the answer arrives.
  EXPECT_EQ(screen.finishCount, 1);

  // The next answer is slow: the cache shows before it, and the screen is
  // told only once it is in.
  ApiReply slow = ApiReply::envelope(banners({"new1.png", "new2.png"}));
  slow.delay = std::chrono::milliseconds(300);
  server.reply("GET", "common/config", slow);
  // Emptying the list shows that what reappears before the slow answer is the cache written by the
  // first load.
  config->setObjects({});
  config->loadData();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return imagesOf() == QStringList{"cached.png"}; }, kViewModelAnswerWaitMs));
  EXPECT_TRUE(config->isLoading());
  // The cached banners fill the list while loading, but are not reported to the screen.
  EXPECT_EQ(screen.finishCount, 1);

  ASSERT_TRUE(QTest::qWaitFor([&] { return screen.finishCount == 2; }, kViewModelAnswerWaitMs));
  EXPECT_EQ(imagesOf(), (QStringList{"new1.png", "new2.png"}));
  EXPECT_FALSE(config->isEnd());
}

TEST_F(ConfigViewModelTest, KeepsTheCachedBannersWhenTheNetworkFails) {
  server.reply("GET", "common/config", ApiReply::envelope(banners({"cached.png"})));
  loadAndWait();
  server.reply("GET", "common/config", ApiReply::raw("down", 503));
  loadAndWait();

  // The 503 leaves the cached banners shown and sets isEnd; the screen is not told again.
  EXPECT_EQ(imagesOf(), QStringList{"cached.png"});
  EXPECT_TRUE(config->isEnd());
  EXPECT_EQ(screen.finishCount, 1);
}

TEST_F(ConfigViewModelTest, AViewModelThatGoesAwayCancelsItsRequest) {
  ApiReply slow = ApiReply::envelope(banners({"late.png"}));
  slow.delay = std::chrono::milliseconds(300);
  server.reply("GET", "common/config", slow);
  config->loadData();
  ASSERT_TRUE(server.waitForRequests(1));
  // The last reference goes while the reply is delayed, so the request is cancelled: no cache file
  // appears and the screen hears nothing.
  config.reset();
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());

  EXPECT_FALSE(QFile::exists(QVRequestCache("common/config", {{"key", QString("index_banner")}}).filePath()))
      << "a cancelled request writes no cache";
  EXPECT_EQ(screen.finishCount, 0);
}

TEST_F(ConfigViewModelTest, AnswersChangeTheBannersOnlyOnTheMainThread) {
  // The home page reads the banners while it lays out; they change only when
  // the main thread's event loop runs.
  server.reply("GET", "common/config", ApiReply::envelope(banners({"cached.png"})));
  loadAndWait();
  server.reply("GET", "common/config", ApiReply::envelope(banners({"a.png", "b.png"})));
  config->loadData();
  ASSERT_TRUE(server.waitForRequests(2));
  // Drains the worker side of the request without turning the main loop.
  QVAPIQueue::shared().waitUntilAllOperationsAreFinished();
  EXPECT_EQ(imagesOf(), QStringList{"cached.png"}) << "the worker is done, the loop has not run";
  EXPECT_TRUE(config->isLoading());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !config->isLoading(); }, kViewModelAnswerWaitMs));
  EXPECT_EQ(imagesOf(), (QStringList{"a.png", "b.png"}));
}

TEST_F(ConfigViewModelTest, EmptyAnswerEndsTheList) {
  server.reply("GET", "common/config", ApiReply::envelope(json::array()));
  loadAndWait();
  EXPECT_TRUE(config->objects()->empty());
  EXPECT_TRUE(config->isEnd());
  // An empty answer ends the list and leaves page at 0.
  EXPECT_EQ(config->page(), 0u);
}

}  // namespace
