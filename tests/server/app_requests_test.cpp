// The app's own request classes against a running tunora-server process:
// home lists, a song's owner, sign-in and a follow; and the user's changes
// as the pages send them.

#include "MainQueue.h"
#include "RunRequest.h"
#include "ServerHarness.h"
#include "listening/QVBulletModel.h"
#include "listening/QVBulletSender.h"
#include "listening/QVSongAPIs.h"
#include "listening/QVSongReport.h"
#include "listening/QVVoteAction.h"
#include "model/QVBannerModel.h"
#include "model/QVSongModel.h"
#include "model/QVUserModel.h"
#include "network/QVAPISettings.h"
#include "network/QVCommonConfigAPI.h"
#include "network/QVDeviceSaveAPI.h"
#include "network/QVUserAPI.h"
#include "network/QVUserFollowAPI.h"
#include "platform/ChildProcess.h"
#include "platform/CredentialStore.h"
#include "platform/DeviceInfo.h"
#include "server/SeedPlan.h"
#include "social/QVNoticeReadMarks.h"
#include "social/QVNotificationAPIs.h"
#include "social/QVNotificationModel.h"
#include "songgrid/QVSongListAPI.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <variant>

namespace tunora::test {
namespace {

// tunora-server started as the README starts it, on free ports, over a copy
// of the seeded folder; the app's settings point at it.
class ServerProcess {
 public:
  // Copies the seed into a fresh temporary folder, so each test changes only its own copy. It then
  // starts the server with the test key and secret in its environment and port 0 for both
  // listeners. The real ports are learned only from the first line the server prints.
  ServerProcess() {
    copySeed(folder_.path().toStdString());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TUNORA_API_KEY", kTestApiKey);
    environment.insert("TUNORA_API_SECRET", kTestSecret);
    process_.emplace(TUNORA_SERVER_PROGRAM,
                     QStringList{"--data-dir", folder_.path(), "--port", "0", "--upload-port", "0"},
                     platform::ChildProcess::Options{environment});
    // Waits up to 30 seconds for a complete first line, because the port cannot be read before the
    // server has printed it.
    process_->waitUntil([this] { return process_->standardOutput().contains('\n'); },
                        std::chrono::seconds(30));
    const QString line = QString::fromUtf8(process_->standardOutput()).section('\n', 0, 0).trimmed();
    const auto match =
        QRegularExpression(R"(^api (http://127\.0\.0\.1:(\d+)/api/) upload (http://127\.0\.0\.1:\d+)$)")
            .match(line);
    // On a mismatch the failure is recorded, but the constructor returns with port_ still 0 and
    // the settings untouched, so every test checks port() > 0 before going on.
    if (!match.hasMatch()) {
      ADD_FAILURE() << "first line: " << line.toStdString();
      return;
    }
    port_ = match.captured(2).toInt();
    // From here on the app's request classes send to this server, signing with the same key and
    // secret the server was given.
    QVAPISettings::replaceCurrent(QVAPISettings{match.captured(1), kTestApiKey, kTestSecret, kTestVersion});
  }
  // The settings are cleared before the process is stopped, so no request made afterwards aims at
  // a server that is going away; the wait for exit is capped at 10 seconds.
  ~ServerProcess() {
    QVAPISettings::replaceCurrent(std::nullopt);
    process_->terminate();
    process_->waitForFinished(std::chrono::seconds(10));
  }

  int port() const { return port_; }

  // The sign-in code the server printed for `number`.
  std::string codeFor(const std::string& number) {
    const QRegularExpression line(
        "SMS code for " + QRegularExpression::escape(QString::fromStdString(number)) + R"(: (\d{6}))");
    const auto printed = [&] { return line.match(QString::fromUtf8(process_->standardError())); };
    process_->waitUntil([&] { return printed().hasMatch(); }, std::chrono::seconds(5));
    return printed().captured(1).toStdString();
  }

 private:
  QTemporaryDir folder_;
  std::optional<platform::ChildProcess> process_;
  int port_ = 0;
};

// Builds each request object as a shared_ptr, the form runRequest is given throughout these tests.
template <typename Api>
std::shared_ptr<Api> make() {
  return std::make_shared<Api>();
}

// Signs the demo user in as the sign-in screen does: the code comes from the
// server's log, and the answer is saved as the signed-in user.
void signInDemoUser(ServerProcess& server) {
  ApiClient signIn(server.port(), platform::DeviceInfo::vendorIdentifier().toStdString());
  // First of three steps: ask for a code. The token in this answer must go back with the verify
  // step.
  const Answer code = signIn.post("common/vcode", {{"code", "86"}, {"mobile", server::Seeder::kDemoMobile}});
  ASSERT_EQ(code.code(), 0);
  // The server logs the code under "+86 <mobile>", the number made of the "code" and "mobile"
  // fields sent here, so codeFor looks for exactly that text.
  const Answer verified = signIn.post(
      "common/verify_vcode", {{"code", "86"},
                              {"mobile", server::Seeder::kDemoMobile},
                              {"vcode", server.codeFor(std::string("+86 ") + server::Seeder::kDemoMobile)},
                              {"token", code.result()["token"]}});
  ASSERT_EQ(verified.code(), 0) << verified.body.dump();
  // Login takes the token from the verify answer, not the one from the first step.
  const Answer login = signIn.post(
      "user/login", {{"mobile", server::Seeder::kDemoMobile}, {"token", verified.result()["token"]}});
  ASSERT_EQ(login.code(), 0);
  // The login answer's user becomes the stored current user, which QVUserModel::currentUser()
  // returns for the rest of the test.
  QVUserModel::saveCurrentUser(QVModelFromJSON<QVUserModel>(login.result()["user"]));
  ASSERT_EQ(QVUserModel::loginState(), 3) << "a completed profile with a long session";
}

TEST(AppRequestsAgainstServer, HomeListsSongOwnerSignInAndFollow) {
  // A fresh in-memory credential store and no saved user, so nothing left by an earlier test signs
  // this test's first requests.
  platform::CredentialStore::setShared(std::make_shared<platform::InMemoryCredentialStore>());
  QVUserModel::removeCurrentUser();
  ServerProcess server;
  ASSERT_GT(server.port(), 0);

  // Only the absence of an error is checked; the answer's content is not.
  const auto device = runRequest(make<QVDeviceSaveAPI>());
  EXPECT_FALSE(device.error) << "device registration reaches the service";

  // The "index_banner" key selects the home banners; the seed must yield three, each with both an
  // image URL and a link.
  auto config = make<QVCommonConfigAPI>();
  config->key = "index_banner";
  const auto banners = runRequest(config);
  ASSERT_TRUE(banners.completion);
  const auto bannerModels = banners.completion->objects<QVBannerModel>();
  ASSERT_EQ(bannerModels.size(), 3u);
  for (const auto& banner : bannerModels) EXPECT_TRUE(banner->imageUrl && banner->link);

  // Home 推荐 pages until the first empty page.
  std::vector<std::shared_ptr<QVSongModel>> songs;
  // Pages start at 0, with 20 songs per page, until an empty page comes back. The ASSERT_LT fails
  // the test if page 10 still has songs, so a server that never returns an empty page ends the
  // loop after at most 11 requests.
  for (quint64 page = 0;; ++page) {
    auto list = make<QVSongListAPI>();
    list->orderBy = "recommendValue DESC";
    list->limit = 20;
    list->page = page;
    const auto outcome = runRequest(list);
    ASSERT_TRUE(outcome.completion) << "page " << page;
    const auto pageSongs = outcome.completion->objects<QVSongModel>();
    if (pageSongs.empty()) break;
    songs.insert(songs.end(), pageSongs.begin(), pageSongs.end());
    ASSERT_LT(page, 10u);
  }
  ASSERT_EQ(songs.size(), std::size_t(server::kSeedSongCount)) << "every seeded song maps into a model";
  for (const auto& song : songs) {
    EXPECT_TRUE(song->_id && song->name && song->cover && song->tune && song->tune->name && song->audio);
  }

  // The owner of the first song, as the song page shows it.
  auto owner = make<QVUserAPI>();
  // Asks for the owner by the id carried in the first song; this request is made before anyone is
  // signed in.
  owner->_id = songs.front()->owner->_id;
  const auto ownerOutcome = runRequest(owner);
  ASSERT_TRUE(ownerOutcome.completion);
  ASSERT_NE(ownerOutcome.completion->object<QVUserModel>(), nullptr);

  signInDemoUser(server);
  // An ASSERT failing inside signInDemoUser only returns from that helper, so the test itself must
  // check for a fatal failure and stop here.
  if (HasFatalFailure()) return;

  auto self = make<QVUserAPI>();
  self->_id = server::Seeder::kDemoUserId;
  const auto selfOutcome = runRequest(self);
  ASSERT_TRUE(selfOutcome.completion);
  const auto me = selfOutcome.completion->object<QVUserModel>();
  ASSERT_NE(me, nullptr);
  EXPECT_GT(me->expire, 0) << "the user signature checked out, so the own user came back";
  // The count before following is taken from the stored current user, because that stored value is
  // what the follow request is expected to raise.
  const quint64 followeesBefore = QVUserModel::currentUser()->followeeCount;

  auto follow = make<QVUserFollowAPI>();
  follow->_id = "user06";
  const auto followOutcome = runRequest(follow);
  // The message dereferences error, which is safe only because gtest evaluates the streamed
  // message just when the assertion fails, that is, when error is set.
  ASSERT_FALSE(followOutcome.error) << followOutcome.error->description().toStdString();
  // The stored count is raised on the main queue.
  for (int wait = 0; wait < 100 && QVUserModel::currentUser()->followeeCount == followeesBefore; ++wait) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  EXPECT_EQ(QVUserModel::currentUser()->followeeCount, followeesBefore + 1);

  // A fresh read of the same user after the follow; hasFollowed must now be set in the answer.
  auto followed = make<QVUserAPI>();
  followed->_id = "user06";
  const auto followedOutcome = runRequest(followed);
  ASSERT_TRUE(followedOutcome.completion);
  EXPECT_TRUE(followedOutcome.completion->object<QVUserModel>()->hasFollowed);
}

// Returns the song read by id, or nullptr when the request did not complete.
std::shared_ptr<QVSongModel> fetchSong(const QString& songId) {
  auto api = make<QVSongAPI>();
  api->_id = songId;
  const auto outcome = runRequest(api);
  return outcome.completion ? outcome.completion->object<QVSongModel>() : nullptr;
}

// Returns the first page of up to 20 notifications, or an empty list when the request did not
// complete.
std::vector<std::shared_ptr<QVNotificationModel>> fetchNotices() {
  auto api = make<QVNotificationListAPI>();
  api->limit = 20;
  const auto outcome = runRequest(api);
  return outcome.completion ? outcome.completion->objects<QVNotificationModel>()
                            : std::vector<std::shared_ptr<QVNotificationModel>>();
}

// The service takes a vote, a report, a bullet and read marks, and its next
// answers show them; a vote for a song it does not know is refused and put
// back.
TEST(AppRequestsAgainstServer, TheUsersChangesAreTakenAndShowInTheNextAnswers) {
  platform::CredentialStore::setShared(std::make_shared<platform::InMemoryCredentialStore>());
  QVUserModel::removeCurrentUser();
  ServerProcess server;
  ASSERT_GT(server.port(), 0);
  signInDemoUser(server);
  if (HasFatalFailure()) return;
  // Each change reports its outcome through record in arrival order. The waits below count
  // entries, so the changes are sent one at a time and outcomes.back() is always the latest.
  std::vector<QVChangeOutcome> outcomes;
  const auto record = [&outcomes](QVChangeOutcome outcome) { outcomes.push_back(outcome); };

  const auto song = fetchSong("song02");
  ASSERT_NE(song, nullptr);
  // toggle works out votedAfter and countAfter from the song as read. The re-read song, and the
  // same song object, must both match them once the change is Taken.
  const QVVoteChange vote = QVVoteChange::toggle(song);
  QVVoteAction::send(vote, record);
  // Fails the test rather than hanging if the outcome never arrives.
  ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 1; }));
  EXPECT_EQ(outcomes.back(), QVChangeOutcome::Taken);
  const auto voted = fetchSong("song02");
  ASSERT_NE(voted, nullptr);
  EXPECT_EQ(voted->hasVoted, vote.votedAfter);
  EXPECT_EQ(voted->voteCount, vote.countAfter);
  EXPECT_EQ(song->voteCount, vote.countAfter) << "the shown count stands";

  // A song built locally with an id the seed lacks, starting unvoted with count 0. After the
  // refusal its fields must be back at those values, not left at the toggled ones.
  auto unknown = std::make_shared<QVSongModel>();
  unknown->_id = "song-nobody-made";
  QVVoteAction::send(QVVoteChange::toggle(unknown), record);
  ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 2; }));
  EXPECT_EQ(outcomes.back(), QVChangeOutcome::Refused);
  EXPECT_FALSE(unknown->hasVoted);
  EXPECT_EQ(unknown->voteCount, 0u);

  std::optional<QVChangeAnswer> reported;
  // send's own result must be true before any answer is awaited; the reason is printed only when
  // the service did not take the report.
  ASSERT_TRUE(QVSongReport::send("song02", [&](const QVChangeAnswer& answer) { reported = answer; }));
  ASSERT_TRUE(waitUntil([&] { return reported.has_value(); }));
  EXPECT_TRUE(reported->taken()) << reported->reason.toStdString();

  std::optional<QVBulletSender::Outcome> sent;
  QVBulletSender sender("song02");
  // The outcome is a variant. The test expects the bullet-model alternative, with an id from the
  // server and the text exactly as sent.
  ASSERT_TRUE(sender.send("好听", 1000, [&](const QVBulletSender::Outcome& outcome) { sent = outcome; }));
  ASSERT_TRUE(waitUntil([&] { return sent.has_value(); }));
  // get_if yields nullptr when the outcome holds the other alternative, which fails the next
  // assertion.
  const auto* bullet = std::get_if<std::shared_ptr<QVBulletModel>>(&*sent);
  ASSERT_NE(bullet, nullptr);
  EXPECT_TRUE((*bullet)->_id);
  EXPECT_EQ((*bullet)->content, "好听");

  // Read marks: one notice, then all.
  const auto notices = fetchNotices();
  // Needs at least one unread notice, and a count above 1, so that marking one read still leaves a
  // count that mark-all must bring down to zero.
  const auto unread = std::find_if(notices.begin(), notices.end(), [](const auto& n) { return !n->hasRead; });
  ASSERT_NE(unread, notices.end());
  const quint64 countBefore = QVUserModel::currentUser()->noticeCount;
  ASSERT_GT(countBefore, 1u);
  // This is the third outcome. The stored user's noticeCount must drop by exactly one, and a fresh
  // list must show that notice as read.
  ASSERT_TRUE(QVNoticeReadMarks::markRead(*unread, record));
  ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 3; }));
  EXPECT_EQ(outcomes.back(), QVChangeOutcome::Taken);
  EXPECT_EQ(QVUserModel::currentUser()->noticeCount, countBefore - 1);
  const auto afterOne = fetchNotices();
  const auto marked =
      std::find_if(afterOne.begin(), afterOne.end(), [&](const auto& n) { return n->_id == (*unread)->_id; });
  ASSERT_NE(marked, afterOne.end());
  EXPECT_TRUE((*marked)->hasRead);
  // markAllRead is given the list fetched before the single mark, so it includes the notice
  // already read; the count must still end at exactly 0.
  QVNoticeReadMarks::markAllRead(notices, record);
  ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 4; }));
  EXPECT_EQ(outcomes.back(), QVChangeOutcome::Taken);
  EXPECT_EQ(QVUserModel::currentUser()->noticeCount, 0u);
  // Streams the notice's id, so a failure names the notice left unread.
  for (const auto& notice : fetchNotices()) EXPECT_TRUE(notice->hasRead) << notice->_id->toStdString();
}

}  // namespace
}  // namespace tunora::test
