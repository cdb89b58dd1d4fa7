/*
 * Tests the song list request QVSongListAPI and the paging view model QVSongListViewModel against
 * a loopback server. The API tests set one filter at a time and compare the parameters that
 * arrive, minus the device parameters, with what was set. The view model tests answer "song" from
 * pages_ by the page parameter and load through loadData or tryLoadMoreData. Each load waits until
 * the RecordingScreen has been told. The tests then check the request, the list, the page and end
 * state, repeated songs, bad songs, overlapping loads, failures, main-thread delivery and a model
 * dropped mid-request.
 */
#include "LoopbackApiServer.h"
#include "RequestWaits.h"
#include "RunRequest.h"
#include "UiTestHelpers.h"
#include "UseLoopbackApi.h"
#include "listening_support.h"
#include "model/QVSongModel.h"
#include "network/QVAPIQueue.h"
#include "songgrid/QVSongListAPI.h"
#include "songgrid/QVSongListViewModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace {

using tunora::test::ApiReply;
using tunora::test::LoopbackApiServer;
using tunora::test::ReceivedRequest;
using tunora::test::RecordingScreen;
using tunora::test::songJson;
using tunora::test::songPage;
using tunora::test::UseLoopbackApi;
using tunora::test::waitUntil;

// The parameters a request carried, without the device parameters every
// request has.
std::map<std::string, std::string> ownParams(const ReceivedRequest& request) {
  static const std::set<std::string> device = {"brand", "model", "os", "osv"};
  std::map<std::string, std::string> own;
  for (const auto& [name, value] : request.params) {
    // A std::map keeps the parameters sorted by name, so comparing with the expected map does not
    // depend on order.
    if (!device.contains(name)) own.emplace(name, value);
  }
  return own;
}

// Each case has a name, a setter applied to a fresh API, and the exact set of the API's own
// parameters expected.
struct FilterCase {
  const char* name;
  std::function<void(QVSongListAPI&)> set;
  std::map<std::string, std::string> expected;
};

class SongListTest : public testing::Test {
 protected:
  ReceivedRequest lastSongRequest() const {
    const auto received = server_.received();
    // With nothing received, this yields an empty ReceivedRequest, so a missing request fails the
    // comparisons instead of reaching back() on an empty list.
    return received.empty() ? ReceivedRequest{} : received.back();
  }

  LoopbackApiServer server_;
  UseLoopbackApi api_{server_};
};

TEST_F(SongListTest, RequestSendsEachFilterOnlyWhenSet) {
  server_.reply("GET", "song", ApiReply::envelope(nlohmann::json::array()));
  // Unset fields are not sent at all, and empty text that was set is sent as an empty value. page
  // is sent only from 1 on, so page 0 looks the same as unset.
  const std::vector<FilterCase> cases = {
      {"nothing set", [](QVSongListAPI&) {}, {}},
      {"tuneId", [](QVSongListAPI& api) { api.tuneId = "t1"; }, {{"tuneId", "t1"}}},
      {"singerId", [](QVSongListAPI& api) { api.singerId = "g1"; }, {{"singerId", "g1"}}},
      {"keyword", [](QVSongListAPI& api) { api.keyword = "晴天"; }, {{"keyword", "晴天"}}},
      {"ownerId", [](QVSongListAPI& api) { api.ownerId = "u1"; }, {{"ownerId", "u1"}}},
      {"eventId", [](QVSongListAPI& api) { api.eventId = "e1"; }, {{"eventId", "e1"}}},
      {"tagName", [](QVSongListAPI& api) { api.tagName = "古风"; }, {{"tagName", "古风"}}},
      {"empty text is set", [](QVSongListAPI& api) { api.keyword = ""; }, {{"keyword", ""}}},
      {"status", [](QVSongListAPI& api) { api.status = 2; }, {{"status", "2"}}},
      {"orderBy",
       [](QVSongListAPI& api) { api.orderBy = "playCount DESC"; },
       {{"orderBy", "playCount DESC"}}},
      {"limit", [](QVSongListAPI& api) { api.limit = 20; }, {{"limit", "20"}}},
      {"page 0 is not sent", [](QVSongListAPI& api) { api.page = 0; }, {}},
      {"page", [](QVSongListAPI& api) { api.page = 3; }, {{"page", "3"}}},
  };
  for (const FilterCase& filter : cases) {
    auto api = std::make_shared<QVSongListAPI>();
    filter.set(*api);
    // Every case, including the empty answer, must end with a completion.
    const auto outcome = tunora::test::runRequest(api);
    EXPECT_TRUE(outcome.completion.has_value()) << filter.name;
    const ReceivedRequest request = lastSongRequest();
    EXPECT_EQ(request.method, "GET") << filter.name;
    EXPECT_EQ(request.path, "song") << filter.name;
    EXPECT_EQ(ownParams(request), filter.expected) << filter.name;
  }
}

TEST_F(SongListTest, RequestMapsTheAnswerToSongs) {
  // Two songs come back; only the first is checked in depth, including its nested tune.
  server_.reply("GET", "song",
                ApiReply::envelope(nlohmann::json::array({songJson("a", 5), songJson("b", 0)})));
  const auto outcome = tunora::test::runRequest(std::make_shared<QVSongListAPI>());
  ASSERT_TRUE(outcome.completion.has_value());
  const auto songs = outcome.completion->models();
  ASSERT_EQ(songs.size(), 2U);
  // models() gives base pointers, so the cast checks that each item was mapped as a QVSongModel.
  const auto first = std::dynamic_pointer_cast<QVSongModel>(songs[0]);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->_id, "a");
  EXPECT_EQ(first->playCount, 5U);
  EXPECT_EQ(first->tune->name, "小幸运");
}

class SongListViewModelTest : public SongListTest {
 protected:
  void SetUp() override {
    // The model reports to screen_, which counts finishes; it is set before any load.
    model_->setBaseListVC(&screen_);
    // Page n of the answers, by the "page" parameter (0 when absent).
    server_.reply("GET", "song", [this](const ReceivedRequest& request) {
      // A page past the end of pages_ answers an empty array, which the model takes as the end of
      // the list.
      const std::size_t page = request.param("page") ? std::stoul(*request.param("page")) : 0;
      return page < pages_.size() ? ApiReply::envelope(pages_[page])
                                  : ApiReply::envelope(nlohmann::json::array());
    });
  }
  // Loads and waits for the screen to be told.
  void load(bool first) {
    // The finish count is read first so the wait sees only this load's report, even after earlier
    // loads were told.
    const int told = screen_.finishes;
    if (first) {
      model_->loadData();
    } else {
      model_->tryLoadMoreData();
    }
    ASSERT_TRUE(waitUntil([&] { return screen_.finishes > told; }));
  }
  std::vector<QString> ids() const {
    std::vector<QString> ids;
    // A song without an id shows as empty text, so the list of ids can still be compared.
    for (const auto& song : model_->objectsAs<QVSongModel>()) ids.push_back(song->_id.value_or(""));
    return ids;
  }

  std::vector<nlohmann::json> pages_;
  RecordingScreen screen_;
  std::shared_ptr<QVSongListViewModel> model_ = std::make_shared<QVSongListViewModel>();
};

TEST_F(SongListViewModelTest, PagesOf20WithThePageNumberFromTheSecondPageOn) {
  pages_ = {songPage(0, 20), songPage(20, 20)};
  model_->ownerId = "u7";
  // The first load sends ownerId and limit 20 but no page parameter; the second sends page 1.
  load(true);
  EXPECT_EQ(ownParams(lastSongRequest()),
            (std::map<std::string, std::string>{{"ownerId", "u7"}, {"limit", "20"}}));
  load(false);
  EXPECT_EQ(ownParams(lastSongRequest()),
            (std::map<std::string, std::string>{{"ownerId", "u7"}, {"limit", "20"}, {"page", "1"}}));
  // After two full pages of 20, the model holds 40 songs and page() is 2; a full page does not end
  // the list.
  EXPECT_EQ(model_->objects()->size(), 40U);
  EXPECT_EQ(model_->page(), 2U);
  EXPECT_FALSE(model_->isEnd());
}

TEST_F(SongListViewModelTest, SendsEverySetFilterAndNeverAStatus) {
  model_->tuneId = "t";
  model_->singerId = "g";
  model_->keyword = "k";
  model_->ownerId = "o";
  model_->orderBy = "createTime DESC";
  model_->eventId = "e";
  model_->tagName = "流行";
  // Every filter set on the model is passed on with limit 20, and no status is added.
  load(true);
  EXPECT_EQ(ownParams(lastSongRequest()), (std::map<std::string, std::string>{{"tuneId", "t"},
                                                                              {"singerId", "g"},
                                                                              {"keyword", "k"},
                                                                              {"ownerId", "o"},
                                                                              {"orderBy", "createTime DESC"},
                                                                              {"eventId", "e"},
                                                                              {"tagName", "流行"},
                                                                              {"limit", "20"}}));
}

TEST_F(SongListViewModelTest, AnEmptyPageEndsTheListAndNothingMoreIsAskedFor) {
  pages_ = {songPage(0, 3)};
  load(true);
  // The second load comes back empty, which ends the list without removing the 3 songs already
  // held.
  load(false);
  EXPECT_TRUE(model_->isEnd());
  EXPECT_EQ(model_->objects()->size(), 3U);
  const std::size_t sent = server_.receivedCount();
  // Once the list has ended, tryLoadMoreData must send nothing; the settle wait makes sure a late
  // request would have been counted.
  model_->tryLoadMoreData();
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  EXPECT_EQ(server_.receivedCount(), sent);
}

TEST_F(SongListViewModelTest, ANextPageSkipsUnchangedRepeatsButKeepsAChangedSong) {
  pages_ = {nlohmann::json::array({songJson("a", 1), songJson("b", 1)}),
            nlohmann::json::array({songJson("a", 1), songJson("b", 2), songJson("c", 1)})};
  load(true);
  load(false);
  // Page two repeats an unchanged a and a b whose playCount is now 2. a is skipped, the changed b
  // is appended as a second entry, and c follows, giving a, b, b, c.
  EXPECT_EQ(ids(), (std::vector<QString>{"a", "b", "b", "c"}));
  EXPECT_EQ(model_->songAt(2)->playCount, 2U);
}

// Whatever is wrong with one song, only that song is left out of its page.
TEST_F(SongListViewModelTest, ABadSongIsLeftOutAndTheSongsBesideItStay) {
  // Each case breaks one member of the middle song: a negative count, a negative count as text, a
  // nested owner with a negative count, or a member of the wrong JSON type.
  const struct {
    const char* name;
    const char* member;
    nlohmann::json value;
  } cases[] = {
      {"negative play count", "playCount", -5},
      {"play count of -1e308", "playCount", -1e308},
      {"negative play count as text", "playCount", "-3"},
      {"negative vote count", "voteCount", -1},
      {"owner with a negative follower count", "owner", {{"_id", "u1"}, {"followerCount", -2}}},
      {"name that is an object", "name", nlohmann::json::object()},
      {"tune that is a text", "tune", "小幸运"},
  };
  for (const auto& bad : cases) {
    nlohmann::json song = songJson("bad", 1);
    // The bad song is rebuilt from songJson in each case, so exactly one member differs from a
    // good song.
    song[bad.member] = bad.value;
    pages_ = {nlohmann::json::array({songJson("a", 1), song, songJson("b", 2)})};
    load(true);
    // Its neighbours a and b stay in order, so one rejected song does not fail the whole page.
    EXPECT_EQ(ids(), (std::vector<QString>{"a", "b"})) << bad.name;
  }
}

TEST_F(SongListViewModelTest, AFirstPageReplacesTheListOnlyWhenItsAnswerArrives) {
  pages_ = {songPage(0, 2)};
  load(true);
  pages_ = {songPage(5, 1)};
  // This second loadData is not awaited, so the checks below run while it is still outstanding.
  model_->loadData();
  EXPECT_EQ(model_->objects()->size(), 2U) << "the old songs stay until the answer";
  EXPECT_TRUE(model_->isLoading());
  ASSERT_TRUE(waitUntil([&] { return !model_->isLoading(); }));
  // When the answer arrives it replaces the list instead of appending to it, leaving only s5.
  EXPECT_EQ(ids(), (std::vector<QString>{"s5"}));
}

TEST_F(SongListViewModelTest, ASecondLoadWhileOneIsOutstandingSendsNothing) {
  // The 300 ms delay keeps the first request outstanding while the second loadData and the
  // tryLoadMoreData are called.
  server_.reply("GET", "song",
                ApiReply{200, ApiReply::envelope(songPage(0, 1)).body, std::chrono::milliseconds(300)});
  model_->loadData();
  model_->loadData();
  model_->tryLoadMoreData();
  ASSERT_TRUE(waitUntil([&] { return screen_.finishes == 1; }));
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  // Only one request reaches the server, and the screen is told once.
  EXPECT_EQ(server_.receivedCount(), 1U);
}

TEST_F(SongListViewModelTest, AFailedPageEndsTheListKeepsTheSongsAndTellsTheScreen) {
  pages_ = {songPage(0, 2)};
  load(true);
  // From here on, every song request fails with status 500.
  server_.reply("GET", "song", ApiReply::envelope(nullptr, 500, "服务器错误"));
  load(false);
  // A failure ends the list and clears loading, and the load helper has already seen the screen
  // told, so the screen still gets its finish.
  EXPECT_TRUE(model_->isEnd());
  EXPECT_FALSE(model_->isLoading());
  EXPECT_EQ(model_->objects()->size(), 2U);
}

TEST_F(SongListViewModelTest, AnswersChangeTheListOnlyOnTheMainThread) {
  // A grid asks for the count and then for each song while it lays out; the
  // list must not change between those calls, so answers wait for the main
  // thread's event loop.
  pages_ = {songPage(0, 2)};
  model_->loadData();
  ASSERT_TRUE(server_.waitForRequests(1));
  // After the API queue has finished, the answer is in but not yet applied: the list stays empty
  // and loading until the main event loop runs.
  QVAPIQueue::shared().waitUntilAllOperationsAreFinished();
  EXPECT_TRUE(model_->objects()->empty());
  EXPECT_TRUE(model_->isLoading());
  ASSERT_TRUE(waitUntil([&] { return model_->objects()->size() == 2; }));
  EXPECT_FALSE(model_->isLoading());

  server_.reply("GET", "song", ApiReply::envelope(nullptr, 500, "服务器错误"));
  model_->tryLoadMoreData();
  ASSERT_TRUE(server_.waitForRequests(2));
  QVAPIQueue::shared().waitUntilAllOperationsAreFinished();
  // The failed page is also held back, so isEnd stays false until the event loop applies it.
  EXPECT_FALSE(model_->isEnd()) << "a failure is applied on the main thread too";
  ASSERT_TRUE(waitUntil([&] { return model_->isEnd(); }));
  // The recording screen notes any finish that reached it on another thread.
  EXPECT_FALSE(screen_.toldOffMainThread);
}

TEST_F(SongListViewModelTest, AnAnswerForAListThatIsGoneIsDropped) {
  server_.reply("GET", "song",
                ApiReply{200, ApiReply::envelope(songPage(0, 1)).body, std::chrono::milliseconds(200)});
  model_->loadData();
  ASSERT_TRUE(server_.waitForRequests(1));
  // The fixture held the only strong reference, so reset destroys the model while the 200 ms reply
  // is still in flight.
  std::weak_ptr<QVSongListViewModel> gone = model_;
  model_.reset();
  EXPECT_TRUE(gone.expired());
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  // The answer that lands afterwards reaches no screen, so finishes stays 0.
  EXPECT_EQ(screen_.finishes, 0);
}

}  // namespace
