// The service's web pages: the page a shared song link opens and the user
// agreement, over HTTP and in a real (headless) browser.

#include "HeadlessChromium.h"
#include "ServerHarness.h"
#include "model/QVLrcHelper.h"
#include "server/Database.h"
#include "server/FileStore.h"
#include "server/WebPages.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <SQLiteCpp/SQLiteCpp.h>

namespace tunora::test {
namespace {

using nlohmann::json;

// A song the test server already holds; the song page for this id answers 200.
const char* const kSongId = "song01";

// Each path is fetched over plain HTTP. Found and not-found answers alike must be UTF-8 HTML
// containing a given text. An id with a dot or an escaped '<' must get the same not-found page as
// an unknown id.
TEST(WebPages, AnswerWithHtmlPagesOrNotFound) {
  TestServer server;
  httplib::Client http("127.0.0.1", server.service().apiPort());
  struct Case {
    const char* path;
    int status;
    const char* shows;
  };
  for (const Case& entry : {Case{"/song/song01", 200, "写给你的歌"}, Case{"/agreement", 200, "用户服务协议"},
                            Case{"/song/nosuch", 404, "歌曲不存在"}, Case{"/song/a.b", 404, "歌曲不存在"},
                            Case{"/song/a%3Cb", 404, "歌曲不存在"}}) {
    // Every case runs inside one test, so the path is named in any failure message.
    SCOPED_TRACE(entry.path);
    const auto response = http.Get(entry.path);
    // A null result means no answer came at all; the assertion stops the case before the response
    // is read.
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, entry.status);
    EXPECT_EQ(response->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(response->body.find(entry.shows), std::string::npos) << response->body;
  }
}

// Fetching the song page must leave the song's play count exactly as it was.
TEST(WebPages, ViewingTheSongPageCountsNoPlay) {
  TestServer server;
  const int64_t before = server.playCount(kSongId);
  // The count must be readable and non-negative before the page is fetched.
  ASSERT_GE(before, 0);
  httplib::Client http("127.0.0.1", server.service().apiPort());
  const auto response = http.Get(std::string("/song/") + kSongId);
  ASSERT_TRUE(response);
  ASSERT_EQ(response->status, 200);
  EXPECT_EQ(server.playCount(kSongId), before);
}

// Each of <, >, &, " and ' becomes its entity. The "&amp;" case shows that an existing entity is
// escaped again, so the text displays literally. Chinese text and the empty string pass through
// unchanged.
TEST(WebPages, EscapeEveryCharacterThatMeansSomethingInHtml) {
  const std::pair<std::string, std::string> cases[] = {
      {"写给你的歌", "写给你的歌"},
      {"<script>", "&lt;script&gt;"},
      {"a & b", "a &amp; b"},
      {"\" onload=\"x", "&quot; onload=&quot;x"},
      {"it's", "it&#39;s"},
      {"&amp;", "&amp;amp;"},
      {"", ""},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(server::escapeHtml(text), escaped) << text;
}

// The pages in headless Chromium, each case in a tab of its own of one
// browser. Skipped, and reported as skipped, only where the browser is not
// installed.
class WebPagesInBrowser : public ::testing::Test {
 protected:
  // One browser serves every case in the suite. It is made only when its program is found, so
  // otherwise browser_ stays null.
  static void SetUpTestSuite() {
    if (HeadlessChromium::program()) browser_ = std::make_unique<HeadlessChromium>();
  }
  // Closes the shared browser once the suite ends.
  static void TearDownTestSuite() { browser_.reset(); }

  void SetUp() override {
    if (!HeadlessChromium::program()) {
      GTEST_SKIP() << "chromium is not installed: skipped, the web pages were not checked in a browser "
                      "(scripts/setup installs it)";
    }
    // Installed but not started is a failure, not a skip, and it shows the browser's own error.
    ASSERT_TRUE(browser_ && browser_->started()) << (browser_ ? browser_->error() : "");
  }

  void TearDown() override {
    // Does nothing for a passing test or one that had no browser to capture.
    if (!HasFailure() || !browser_) return;
    // A picture of what the browser showed, for the failure's report.
    const auto png = browser_->screenshotPng();
    // Named after the test, so several failures in one run keep separate pictures.
    const QString path = QDir::temp().filePath(
        QStringLiteral("tunora-web-%1.png")
            .arg(QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name())));
    QFile file(path);
    // If there was no picture or the file cannot be opened, nothing is written and nothing is
    // printed.
    if (png && file.open(QIODevice::WriteOnly)) {
      file.write(png->data(), static_cast<qint64>(png->size()));
      std::printf("screenshot of the failed page: %s\n", path.toStdString().c_str());
    }
  }

  // The pages are served on the per-test server's API port.
  std::string webBase() { return "http://127.0.0.1:" + std::to_string(server_.service().apiPort()); }

  // A failed evaluation is recorded as a non-fatal failure and returns a null json, which the
  // callers' is_object assertions then stop on.
  json evaluate(const std::string& script) {
    const auto value = browser_->evaluate(script);
    EXPECT_TRUE(value) << browser_->error();
    return value.value_or(json());
  }

  // Every font that drew the text of `selector` must hold Chinese glyphs:
  // without one the text would show as empty boxes.
  void expectChineseFonts(const std::string& selector) {
    // The font families the browser actually used to draw the selected text.
    const auto fonts = browser_->fontsOf(selector);
    ASSERT_TRUE(fonts) << browser_->error();
    // An empty list would pass the loop below without checking anything, so it fails here.
    ASSERT_FALSE(fonts->empty()) << selector << " drew no text";
    // A family whose name contains "CJK" is taken as one holding Chinese glyphs.
    for (const std::string& family : *fonts) EXPECT_NE(family.find("CJK"), std::string::npos) << family;
  }

  // A member, so each test gets a fresh server, while the browser is shared.
  TestServer server_;
  // Static inline so that one instance is shared by every fixture object in the suite.
  static inline std::unique_ptr<HeadlessChromium> browser_;
};

// The expected lyric lines come from the app's own lyric parser. A parse failure yields an empty
// list, and a line without text adds an empty string so that positions still line up.
std::vector<std::string> lyricWordsOf(const std::string& lrc) {
  std::vector<std::string> words;
  const auto lines = QVLrcHelper::parseLyric(QString::fromStdString(lrc));
  if (lines) {
    for (const auto& line : *lines) words.push_back(line->lyric.value_or(QString()).toStdString());
  }
  return words;
}

// Gathers what the page shows into one JSON object. A missing element gives null or 0 instead of
// throwing, so the comparison fails with a readable value. currentSrc is the address the browser
// chose, and a naturalWidth of 0 means the cover did not load.
const char* const kShownSongScript = R"((() => {
  const text = selector => document.querySelector(selector)?.textContent ?? null;
  const cover = document.querySelector('img.cover');
  return {
    title: document.title, name: text('h1'), singer: text('.singer'), note: text('.note'),
    lyrics: [...document.querySelectorAll('.lyrics li')].map(item => item.textContent),
    pictures: document.querySelectorAll('img').length,
    boldLyrics: document.querySelectorAll('.lyrics b').length,
    coverSrc: cover?.currentSrc ?? null, coverWidth: cover?.naturalWidth ?? 0,
    audioSrc: document.querySelector('audio')?.currentSrc ?? null,
  };
})())";

// Fetches the audio element's source as the page does, then plays it until
// its time has moved on.
const char* const kPlayedAudioScript = R"((async () => {
  const audio = document.querySelector('audio');
  const failed = () => new Error('the audio element failed: ' + (audio.error ? audio.error.code : 'no error'));
  const body = await (await fetch(audio.currentSrc)).arrayBuffer();
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', body));
  const sha256 = [...digest].map(byte => byte.toString(16).padStart(2, '0')).join('');
  if (audio.error) throw failed();
  if (audio.readyState < 1) {
    await new Promise((resolve, reject) => {
      audio.addEventListener('loadedmetadata', resolve, {once: true});
      audio.addEventListener('error', () => reject(failed()), {once: true});
    });
  }
  await audio.play();
  await new Promise((resolve, reject) => {
    audio.addEventListener('timeupdate', () => { if (audio.currentTime > 0.3) resolve(); });
    audio.addEventListener('error', () => reject(failed()), {once: true});
  });
  audio.pause();
  return {size: body.byteLength, sha256, duration: audio.duration, played: audio.currentTime};
})())";

// The song as the API returns it is the reference: the page must show its name, a title ending in
// " - Tunora", a singer line with a fixed prefix, the parsed lyrics in order, and the same cover
// and audio addresses.
TEST_F(WebPagesInBrowser, SongPageShowsTheSongAndPlaysItsAudio) {
  ApiClient client = server_.client();
  const Answer answer = client.get(std::string("song/") + kSongId);
  ASSERT_EQ(answer.code(), 0) << answer.body.dump();
  const json& song = answer.result();

  ASSERT_TRUE(browser_->open(webBase() + "/song/" + kSongId)) << browser_->error();
  const json shown = evaluate(kShownSongScript);
  ASSERT_TRUE(shown.is_object());
  EXPECT_EQ(shown["name"], song["name"]);
  EXPECT_EQ(shown["title"], song["name"].get<std::string>() + " - Tunora");
  EXPECT_EQ(shown["singer"], "演唱：" + song["singer"]["name"].get<std::string>());
  // dump turns even a missing note into the text "null", so the search fails instead of throwing.
  EXPECT_NE(shown["note"].dump().find("Tunora App"), std::string::npos) << shown["note"];
  const auto words = lyricWordsOf(song["lrc"]);
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(shown["lyrics"], json(words));
  EXPECT_EQ(shown["coverSrc"], song["cover"]["url"]);
  EXPECT_GT(shown["coverWidth"].get<int>(), 0) << "the cover picture did not load";
  EXPECT_EQ(shown["audioSrc"], song["audio"]["url"]);
  expectChineseFonts("h1");
  expectChineseFonts(".lyrics");

  // The second script fetches the audio from the very address the page uses, hashes it, and plays
  // it.
  const json played = evaluate(kPlayedAudioScript);
  ASSERT_TRUE(played.is_object());
  // The stored file behind the song's audio path is read directly, and the served bytes must match
  // it in size and SHA-256 hex.
  QFile stored(QString::fromStdString(server_.service().files().pathOf(song["audio"]["path"])));
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  const QByteArray audio = stored.readAll();
  EXPECT_EQ(played["size"], audio.size());
  EXPECT_EQ(played["sha256"],
            QCryptographicHash::hash(audio, QCryptographicHash::Sha256).toHex().toStdString());
  EXPECT_GT(played["duration"].get<double>(), 1.0);
  // Matches the script's own threshold of 0.3 seconds for having played.
  EXPECT_GT(played["played"].get<double>(), 0.3);
}

// Markup is written straight into the database, past the API, and the page must show it as plain
// text.
TEST_F(WebPagesInBrowser, SongTextsShowAsTextAndNeverAsMarkup) {
  // If the name were parsed as markup, its picture's onerror would change the title and add a
  // second picture.
  const std::string name = R"(<img src=x onerror="document.title='x'">&"'歌)";
  server_.service().database().write([&](SQLite::Database& db) {
    SQLite::Statement update(db, "UPDATE songs SET name = ?, lrc = ? WHERE id = ?");
    update.bind(1, name);
    // Two timed lyric lines, one holding a bold tag and the other a literal "&amp;".
    update.bind(2, "[0 1 0 3]<b>你好</b>\n[1 2 3 3]a&amp;b");
    update.bind(3, kSongId);
    // One changed row proves the id exists, so the page really shows this text.
    EXPECT_EQ(update.exec(), 1);
  });

  ASSERT_TRUE(browser_->open(webBase() + "/song/" + kSongId)) << browser_->error();
  const json shown = evaluate(kShownSongScript);
  ASSERT_TRUE(shown.is_object());
  EXPECT_EQ(shown["name"], name);
  EXPECT_EQ(shown["title"], name + " - Tunora");
  // A second picture would mean the name's img tag was parsed.
  EXPECT_EQ(shown["pictures"], 1) << "only the cover is a picture";
  // "&amp;" survives as it was written, which shows the text was escaped once and never decoded.
  EXPECT_EQ(shown["lyrics"], json({"<b>你好</b>", "a&amp;b"}));
  EXPECT_EQ(shown["boldLyrics"], 0);
}

// The agreement page needs its title and heading, at least five h2 sections, more than 500
// characters of body text, and Chinese fonts for both the heading and the paragraphs in main.
TEST_F(WebPagesInBrowser, AgreementPageShowsItsChineseText) {
  ASSERT_TRUE(browser_->open(webBase() + "/agreement")) << browser_->error();
  const json shown = evaluate(R"((() => ({
    title: document.title,
    heading: document.querySelector('h1')?.textContent ?? null,
    sections: document.querySelectorAll('h2').length,
    length: document.body.innerText.length,
  }))())");
  ASSERT_TRUE(shown.is_object());
  EXPECT_EQ(shown["title"], "Tunora 用户服务协议");
  EXPECT_EQ(shown["heading"], "Tunora 用户服务协议");
  EXPECT_GE(shown["sections"].get<int>(), 5);
  EXPECT_GT(shown["length"].get<int>(), 500);
  expectChineseFonts("h1");
  expectChineseFonts("main p");
}

}  // namespace
}  // namespace tunora::test
