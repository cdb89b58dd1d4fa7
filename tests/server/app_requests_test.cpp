// The app's own request classes against a running tunora-server process:
// home lists, a song's owner, sign-in and a follow.

#include "RunRequest.h"
#include "ServerHarness.h"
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
#include "songgrid/QVSongListAPI.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace tunora::test {
namespace {

// tunora-server started as the README starts it, on free ports, over a copy
// of the seeded folder; the app's settings point at it.
class ServerProcess {
 public:
  ServerProcess() {
    copySeed(folder_.path().toStdString());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TUNORA_API_KEY", kTestApiKey);
    environment.insert("TUNORA_API_SECRET", kTestSecret);
    process_.emplace(TUNORA_SERVER_PROGRAM,
                     QStringList{"--data-dir", folder_.path(), "--port", "0", "--upload-port", "0"},
                     platform::ChildProcess::Options{environment});
    process_->waitUntil([this] { return process_->standardOutput().contains('\n'); },
                        std::chrono::seconds(30));
    const QString line = QString::fromUtf8(process_->standardOutput()).section('\n', 0, 0).trimmed();
    const auto match =
        QRegularExpression(R"(^api (http://127\.0\.0\.1:(\d+)/api/) upload (http://127\.0\.0\.1:\d+)$)")
            .match(line);
    if (!match.hasMatch()) {
      ADD_FAILURE() << "first line: " << line.toStdString();
      return;
    }
    port_ = match.captured(2).toInt();
    QVAPISettings::replaceCurrent(QVAPISettings{match.captured(1), kTestApiKey, kTestSecret, kTestVersion});
  }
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

template <typename Api>
std::shared_ptr<Api> make() {
  return std::make_shared<Api>();
}

TEST(AppRequestsAgainstServer, HomeListsSongOwnerSignInAndFollow) {
  platform::CredentialStore::setShared(std::make_shared<platform::InMemoryCredentialStore>());
  QVUserModel::removeCurrentUser();
  ServerProcess server;
  ASSERT_GT(server.port(), 0);

  const auto device = runRequest(make<QVDeviceSaveAPI>());
  EXPECT_FALSE(device.error) << "device registration reaches the service";

  auto config = make<QVCommonConfigAPI>();
  config->key = "index_banner";
  const auto banners = runRequest(config);
  ASSERT_TRUE(banners.completion);
  const auto bannerModels = banners.completion->objects<QVBannerModel>();
  ASSERT_EQ(bannerModels.size(), 3u);
  for (const auto& banner : bannerModels) EXPECT_TRUE(banner->imageUrl && banner->link);

  // Home 推荐 pages until the first empty page.
  std::vector<std::shared_ptr<QVSongModel>> songs;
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
  owner->_id = songs.front()->owner->_id;
  const auto ownerOutcome = runRequest(owner);
  ASSERT_TRUE(ownerOutcome.completion);
  ASSERT_NE(ownerOutcome.completion->object<QVUserModel>(), nullptr);

  // Sign-in: the code comes from the server's log; the signed-in user is
  // saved as the app saves it.
  ApiClient signIn(server.port(), platform::DeviceInfo::vendorIdentifier().toStdString());
  const Answer code = signIn.post("common/vcode", {{"code", "86"}, {"mobile", server::Seeder::kDemoMobile}});
  ASSERT_EQ(code.code(), 0);
  const Answer verified = signIn.post(
      "common/verify_vcode", {{"code", "86"},
                              {"mobile", server::Seeder::kDemoMobile},
                              {"vcode", server.codeFor(std::string("+86 ") + server::Seeder::kDemoMobile)},
                              {"token", code.result()["token"]}});
  ASSERT_EQ(verified.code(), 0) << verified.body.dump();
  const Answer login = signIn.post(
      "user/login", {{"mobile", server::Seeder::kDemoMobile}, {"token", verified.result()["token"]}});
  ASSERT_EQ(login.code(), 0);
  QVUserModel::saveCurrentUser(QVModelFromJSON<QVUserModel>(login.result()["user"]));
  ASSERT_EQ(QVUserModel::loginState(), 3) << "a completed profile with a long session";

  auto self = make<QVUserAPI>();
  self->_id = server::Seeder::kDemoUserId;
  const auto selfOutcome = runRequest(self);
  ASSERT_TRUE(selfOutcome.completion);
  const auto me = selfOutcome.completion->object<QVUserModel>();
  ASSERT_NE(me, nullptr);
  EXPECT_GT(me->expire, 0) << "the user signature checked out, so the own user came back";
  const quint64 followeesBefore = QVUserModel::currentUser()->followeeCount;

  auto follow = make<QVUserFollowAPI>();
  follow->_id = "user06";
  const auto followOutcome = runRequest(follow);
  ASSERT_FALSE(followOutcome.error) << followOutcome.error->description().toStdString();
  // The stored count is raised on the main queue.
  for (int wait = 0; wait < 100 && QVUserModel::currentUser()->followeeCount == followeesBefore; ++wait) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  EXPECT_EQ(QVUserModel::currentUser()->followeeCount, followeesBefore + 1);

  auto followed = make<QVUserAPI>();
  followed->_id = "user06";
  const auto followedOutcome = runRequest(followed);
  ASSERT_TRUE(followedOutcome.completion);
  EXPECT_TRUE(followedOutcome.completion->object<QVUserModel>()->hasFollowed);
}

}  // namespace
}  // namespace tunora::test
