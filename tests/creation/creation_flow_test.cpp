// A song made from nothing to published through the real screens, against
// the stand-in service: the home page's create bar, the tune and singer
// pickers, the lyric editor, the cover screen with the desktop picture
// picker and the submit screen. The tune's and singer's files come from the
// service's file host and the voice library is unpacked; the engine sings
// and mixes the song with the test voice; both uploads and the new song are
// read back from the service.

#include "CreationFixtures.h"
#include "PngFixture.h"
#include "ServerHarness.h"
#include "UiTestHelpers.h"
#include "ZipFixture.h"
#include "creation/CreationRoutes.h"
#include "creation/QVCoverAddVC.h"
#include "creation/QVCreationFlow.h"
#include "creation/QVLyricEditVC.h"
#include "creation/QVSingerListVC.h"
#include "creation/QVSongCreateHelper.h"
#include "creation/QVSongSubmitVC.h"
#include "creation/QVTuneListVC.h"
#include "listening/ListeningRoutes.h"
#include "listening/QVHomeVC.h"
#include "listening/QVSongVC.h"
#include "making/QVDownloadHelper.h"
#include "making/QVDraftHelper.h"
#include "model/QVLrcHelper.h"
#include "model/QVSongModel.h"
#include "model/QVUserModel.h"
#include "network/QVAPISettings.h"
#include "platform/CredentialStore.h"
#include "platform/DeviceInfo.h"
#include "platform/Reachability.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/SquareCropView.h"
#include "platform/ui/Window.h"
#include "screens/QVPortraitNavigationController.h"
#include "screens/Routes.h"
#include "screens/ScreenRouter.h"
#include "server/Database.h"
#include "server/FileStore.h"
#include "services/QVAudioPlayer.h"
#include "services/QVQiniuUploadHelper.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <zlib.h>
#include <nlohmann/json.hpp>

namespace tunora::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kTuneId = "flowtune01";
constexpr const char* kSingerId = "flowsinger01";
const QString kTuneName = QStringLiteral("一闪一闪");
const QString kSingerName = QStringLiteral("测试之声");
// The test voice sings only the syllables of this phrase, so the tune's
// words differ and the user's are these.
const QString kTypedWords = QStringLiteral("我们一起唱歌啊");

QByteArray contentOf(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

QByteArray fixture(const QString& name) {
  return contentOf(QStringLiteral(TUNORA_SYNTHESIS_FIXTURES) + QLatin1Char('/') + name);
}

QByteArray zipped(const std::vector<ZipEntry>& entries) {
  QTemporaryDir scratch;
  const QString path = scratch.filePath("sound.zip");
  EXPECT_TRUE(writeZip(path, entries));
  QFile archive(path);
  EXPECT_TRUE(archive.open(QIODevice::ReadOnly));
  return archive.readAll();
}

quint32 crc32Of(const QByteArray& bytes) {
  return static_cast<quint32>(
      ::crc32(0L, reinterpret_cast<const Bytef*>(bytes.constData()), static_cast<uInt>(bytes.size())));
}

// Puts a one-phrase tune on top of the hot list and a singer with the test
// voice first among the singers, as an operator would add them.
void addShortTuneAndTestVoice(server::Service& service) {
  const auto store = [&service](SQLite::Database& db, const std::string& key, const QByteArray& bytes) {
    ASSERT_TRUE(service.files().write(key, bytes)) << key;
    server::recordFile(db, key, service.settings().mediaBucket, bytes, "");
  };
  service.database().write([&](SQLite::Database& db) {
    store(db, "flow/tune/notes.txt", fixture("line.txt"));
    store(db, "flow/tune/bgm.mp3", fixture("backing.mp3"));
    store(db, "flow/singer/sound.zip",
          zipped({{"inf.n", fixture("inf.n")}, {"voice.n", fixture("voice.n")}}));
    SQLite::Statement tune(
        db,
        "INSERT INTO tunes (id, name, original_singer, difficulty, lrc, notes_key, bgm_key, "
        "duration_ms, hot, create_time) VALUES (?, ?, '测试', 1, ?, ?, ?, 7125, 100000, 0)");
    tune.bind(1, kTuneId);
    tune.bind(2, kTuneName.toStdString());
    // The phrase's notes run from 0.5 s to 6.5 s: nine notes for seven words.
    tune.bind(3, "[0 6.5 0 9]一闪一闪亮晶晶");
    tune.bind(4, "flow/tune/notes.txt");
    tune.bind(5, "flow/tune/bgm.mp3");
    tune.exec();
    SQLite::Statement singer(db,
                             "INSERT INTO singers (id, name, intro, sound_key, position, create_time) "
                             "VALUES (?, ?, '测试用的声音', 'flow/singer/sound.zip', -1, 0)");
    singer.bind(1, kSingerId);
    singer.bind(2, kSingerName.toStdString());
    singer.exec();
  });
}

void commitText(QWidget* field, const QString& text) {
  field->setFocus();
  for (const QChar character : text) {
    QInputMethodEvent event;
    event.setCommitString(QString(character));
    QApplication::sendEvent(field, &event);
  }
}

class CreationFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::CredentialStore::setShared(std::make_shared<platform::InMemoryCredentialStore>());
    platform::Reachability::shared().setOverride(platform::Reachability::Status::ViaWiFi);
    addShortTuneAndTestVoice(server_.service());
    QVAPISettings::replaceCurrent(QVAPISettings{QString::fromStdString(server_.service().apiBaseUrl()),
                                                kTestApiKey, kTestSecret, kTestVersion});
    signInAsTheDemoUser();

    registerListeningRoutes();
    registerCreationRoutes();
    auto& router = ScreenRouter::shared();
    // Each song begun at the tune picker uploads to the service's storage;
    // the screens after it work on the song they are handed.
    router.registerRoute(Routes::kTuneSelect, QStringLiteral("QVTuneListVC"),
                         [this](const platform::RouteParameters& parameters) {
                           flow_ = std::make_shared<QVCreationFlow>(QVDownloadHelper::shared(),
                                                                    QVDraftHelper::shared(), uploader_);
                           auto picker = std::make_unique<QVTuneListVC>();
                           picker->setCreationFlow(flow_);
                           return routed(std::move(picker), parameters);
                         });
    // The hint over the new song's page shows once per device.
    platform::UserDefaults::remove(QVSongFirstCreateView::kShownKey);

    QDir(QVSongCreateHelper::tuneDirectoryPath()).removeRecursively();
    QDir(QVSongCreateHelper::singerDirectoryPath()).removeRecursively();
    ASSERT_TRUE(pictures_.isValid());
  }

  void TearDown() override {
    QVAudioPlayer::sharedPlayer()->stop();
    platform::ui::ProgressOverlay::dismiss();
    QVUserModel::removeCurrentUser();
    QVAPISettings::replaceCurrent(std::nullopt);
    platform::Reachability::shared().clearOverride();
  }

  void signInAsTheDemoUser() {
    ApiClient client = server_.client(platform::DeviceInfo::vendorIdentifier().toStdString());
    const Answer login = server_.signIn(client, server::Seeder::kDemoMobile);
    ASSERT_EQ(login.code(), 0);
    QVUserModel::saveCurrentUser(QVModelFromJSON<QVUserModel>(login.result()["user"]));
    ASSERT_EQ(QVUserModel::loginState(), 3);
  }

  static std::unique_ptr<platform::ui::ScreenController> routed(std::unique_ptr<QVBaseVC> screen,
                                                                const platform::RouteParameters& parameters) {
    screen->setRouteParameters(parameters);
    return screen;
  }

  // The top screen once it is a `Screen`, or null.
  template <class Screen>
  [[nodiscard]] Screen* waitForTop(std::chrono::milliseconds timeout = 10s) {
    Screen* top = nullptr;
    const bool shown =
        waitUntil([&] { return (top = qobject_cast<Screen*>(stack_->topScreen())) != nullptr; }, timeout);
    return shown ? top : nullptr;
  }

  // The row of a picker's first page whose title reads `title`, or null.
  [[nodiscard]] platform::ui::ListCell* rowTitled(QVBaseTableVC* picker, const QString& title) {
    platform::ui::ListCell* found = nullptr;
    const bool shown = waitUntil(
        [&] {
          platform::ui::TableView* table = picker->tableView();
          for (int row = 0; found == nullptr && row < table->numberOfRowsInSection(0); ++row) {
            platform::ui::ListCell* cell = table->cellForRowAtIndexPath({0, row});
            if (cell != nullptr && findByText(cell, title) != nullptr) found = cell;
          }
          return found != nullptr;
        },
        10s);
    return shown ? found : nullptr;
  }

  void pressBarButton(const QString& title) {
    QWidget* button = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (button = findByText(&window_, title)) != nullptr; }, 10s))
        << title.toStdString();
    click(button);
  }

  // Picks `path` in the desktop picker's file dialog and takes the square
  // the crop step starts with.
  void pickPicture(const QString& path) {
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = window_.findChild<QFileDialog*>()) != nullptr; }, 10s));
    dialog->selectFile(path);
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides the slot it overrides
    platform::ui::SquareCropView* crop = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (crop = window_.findChild<platform::ui::SquareCropView*>()) != nullptr; }));
    click(crop->chooseButton());
  }

  QByteArray served(const nlohmann::json& file) {
    const std::string url = file.value("url", "");
    const std::string origin = server_.service().apiBaseUrl();
    const std::string prefix = origin.substr(0, origin.size() - std::string("/api/").size());
    EXPECT_EQ(url.rfind(prefix, 0), 0u) << url;
    httplib::Client http("127.0.0.1", server_.service().apiPort());
    const auto answer = http.Get(url.substr(prefix.size()).c_str());
    EXPECT_TRUE(answer && answer->status == 200) << url;
    return answer ? QByteArray::fromStdString(answer->body) : QByteArray();
  }

  TestServer server_;
  QVQiniuUploadHelper uploader_{QString::fromStdString(server_.service().uploadUrl())};
  // The song begun last.
  std::shared_ptr<QVCreationFlow> flow_;
  platform::ui::Window window_;
  platform::ui::NavigationController* stack_ = nullptr;
  QTemporaryDir pictures_;
};

TEST_F(CreationFlowTest, ASongIsMadeFromTheHomePageToItsOwnPage) {
  auto home = ScreenRouter::shared().screenForRoute(Routes::kHome);
  auto* homePage = qobject_cast<QVHomeVC*>(home.release());
  ASSERT_NE(homePage, nullptr);
  stack_ = new QVPortraitNavigationController(homePage);
  window_.setRootScreen(stack_);
  window_.makeKeyAndVisible();
  QApplication::setActiveWindow(&window_);

  // Home: the create bar opens the tune picker.
  ASSERT_TRUE(waitUntil([&] { return isShown(homePage->createSongBtn()); }, 10s));
  click(homePage->createSongBtn());
  auto* tunes = waitForTop<QVTuneListVC>();
  ASSERT_NE(tunes, nullptr);
  platform::ui::ListCell* tuneRow = rowTitled(tunes, kTuneName);
  ASSERT_NE(tuneRow, nullptr);
  click(tuneRow);

  // The singer picker, while the tune's files come.
  auto* singers = waitForTop<QVSingerListVC>();
  ASSERT_NE(singers, nullptr);
  platform::ui::ListCell* singerRow = rowTitled(singers, kSingerName);
  ASSERT_NE(singerRow, nullptr);
  click(singerRow);

  // The lyric editor: every line gets the user's words once the files are in.
  auto* editor = waitForTop<QVLyricEditVC>();
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(editor->creationFlow(), flow_) << "the song begun at the tune picker";
  auto& state = flow_->state();
  ASSERT_TRUE(waitUntil([&] { return state.isTuneAvailable() && state.isSingerAvailable(); }, 30s))
      << "downloaded and unpacked";
  EXPECT_EQ(crc32Of(contentOf(*state.voicePath())), crc32Of(fixture("voice.n")));
  EXPECT_EQ(crc32Of(contentOf(*state.notesPath())), crc32Of(fixture("line.txt")));
  ASSERT_TRUE(waitUntil([&] { return !editor->lyricEditViews().empty(); }, 10s));
  ASSERT_EQ(editor->lyricEditViews().size(), 1u);
  commitText(editor->lyricEditViews().front()->editTextField(), kTypedWords);
  ASSERT_EQ(editor->completeEditCount(), 1u);
  pressBarButton(QStringLiteral("下一步"));

  // The cover screen: the whole song is sung and mixed, a picture is picked.
  auto* cover = waitForTop<QVCoverAddVC>();
  ASSERT_NE(cover, nullptr);
  ASSERT_TRUE(waitUntil([&] { return cover->listenBtn()->isEnabled(); }, 60s)) << "the whole-song preview";
  ASSERT_TRUE(waitUntil([&] { return state.hasMixed; }, 60s)) << "the whole-song mix";
  ASSERT_TRUE(state.audio && state.audio->url);
  const QByteArray mix = contentOf(*state.audio->url);
  ASSERT_GT(mix.size(), 10000);
  const QString picture = pictures_.filePath("cover.png");
  QFile png(picture);
  ASSERT_TRUE(png.open(QIODevice::WriteOnly) && png.write(pngOf(QSize(120, 80), Qt::red)) > 0);
  png.close();
  click(cover->addCoverBtn());
  pickPicture(picture);
  ASSERT_TRUE(waitUntil([&] { return !state.coverImage.isNull(); }, 10s));
  EXPECT_EQ(state.coverImage.size(), QSize(80, 80));
  pressBarButton(QStringLiteral("下一步"));

  // The submit screen publishes; the stack becomes the home page and the new song's page.
  auto* submit = waitForTop<QVSongSubmitVC>();
  ASSERT_NE(submit, nullptr);
  commitText(submit->titleTextView(), QStringLiteral("星期天"));
  const quint64 songsBefore = QVUserModel::currentUser()->songCount;
  pressBarButton(QStringLiteral("发布"));
  ASSERT_TRUE(
      waitUntil([&] { return stack_->screens().size() == 2 && stack_->screens()[0] == homePage; }, 30s));
  auto* songPage = qobject_cast<QVSongVC*>(stack_->topScreen());
  ASSERT_NE(songPage, nullptr);
  EXPECT_TRUE(songPage->isCreate());
  const QString songId = songPage->songId();
  ASSERT_FALSE(songId.isEmpty());
  ASSERT_NE(songPage->song(), nullptr);
  EXPECT_EQ(songPage->song()->_id, songId);
  EXPECT_EQ(songPage->song()->name, "星期天");
  ASSERT_NE(songPage->songFirstCreateView(), nullptr);
  EXPECT_TRUE(waitUntil([&] { return songPage->songFirstCreateView()->isVisible(); }));

  // What the service holds now.
  ApiClient reader = server_.client();
  const Answer song = reader.get("song/" + songId.toStdString());
  ASSERT_EQ(song.code(), 0) << song.body.dump();
  const nlohmann::json& published = song.result();
  EXPECT_EQ(published.value("name", ""), "星期天");
  EXPECT_EQ(published["tune"].value("_id", ""), kTuneId);
  EXPECT_EQ(published["singer"].value("_id", ""), kSingerId);
  const auto lines = QVLrcHelper::parseLyric(QString::fromStdString(published.value("lrc", "")));
  ASSERT_TRUE(lines && lines->size() == 1u);
  EXPECT_EQ(lines->front()->lyric, kTypedWords);
  EXPECT_EQ(crc32Of(served(published["audio"])), crc32Of(mix));
  const QImage storedCover = QImage::fromData(served(published["cover"]));
  EXPECT_EQ(storedCover.size(), QSize(80, 80));
  EXPECT_EQ(state.tune(), nullptr) << "the creation state is cleared";
  // The own page's count: the signed-in user as the service counts it now.
  EXPECT_TRUE(waitUntil([&] { return QVUserModel::currentUser()->songCount == songsBefore + 1; }, 10s));

  // The page's back button leads home, where a new song starts from nothing.
  ASSERT_TRUE(waitUntil([&] { return !stack_->isTransitioning(); }));
  click(songPage->navigationItem().leftItem());
  ASSERT_TRUE(waitUntil([&] { return stack_->screens().size() == 1 && !stack_->isTransitioning(); }, 10s));
  EXPECT_EQ(stack_->topScreen(), homePage);
  const std::weak_ptr<QVCreationFlow> publishedFlow = flow_;
  flow_.reset();
  EXPECT_TRUE(waitUntil([&] { return publishedFlow.expired(); })) << "nothing holds the published song";
  click(homePage->createSongBtn());
  auto* again = waitForTop<QVTuneListVC>();
  ASSERT_NE(again, nullptr);
  const QVSongCreateHelper& next = again->song();
  EXPECT_EQ(next.tune(), nullptr);
  EXPECT_EQ(next.singer(), nullptr);
  EXPECT_TRUE(next.editLyrics().empty());
  EXPECT_TRUE(next.coverImage.isNull());
  EXPECT_EQ(next.audio, nullptr);
}

}  // namespace
}  // namespace tunora::test
