// bench_long_song editor      an 80-line editor: each typed character and each scroll step, drawn
// bench_long_song song-page   a four-minute song with 500 bullets: the page's first frame, then
//                             each scroll step drawn while the song plays and the bullets fly

#include "LoopbackApiServer.h"
#include "LoopbackFileServer.h"
#include "MainQueue.h"
#include "Percentiles.h"
#include "PngFixture.h"
#include "UiTestHelpers.h"
#include "UseLoopbackApi.h"
#include "WaveFixture.h"
#include "app/AppSetup.h"
#include "creation/QVCreationFlow.h"
#include "creation/QVLyricEditVC.h"
#include "creation/QVLyricEditView.h"
#include "creation/QVSongCreateHelper.h"
#include "listening/QVSongVC.h"
#include "main/isolated_environment.h"
#include "model/QVBaseModel.h"
#include "model/QVSingerModel.h"
#include "model/QVSongModel.h"
#include "model/QVTuneModel.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "screens/QVPortraitNavigationController.h"
#include "screens/QVRouting.h"
#include "services/QVAudioPlayer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using bench::percentile;
using bench::report;

constexpr int kLines = 80;
constexpr double kSongSeconds = 240;
constexpr int kBullets = 500;
// Steps in scrollFrames, bouncing between the top and the end.
constexpr int kScrollSteps = 600;
constexpr double kScrollStep = 7;
constexpr int kKeystrokes = 200;

// Wall time of work in milliseconds, converted from nanoseconds.
double millisecondsOf(const std::function<void()>& work) {
  QElapsedTimer timer;
  timer.start();
  work();
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Eighty timed lines of 4 to 14 characters over four minutes.
QString longLyricText() {
  QString text;
  const double lineSeconds = kSongSeconds / kLines;
  quint64 position = 0;
  for (int l = 0; l < kLines; ++l) {
    // Lengths cycle with l: l = 0 gives 4, l = 1 gives 11, l = 2 gives 7, and the range is 4 to
    // 14.
    const int length = 4 + (l * 7) % 11;
    QString words;
    // Characters come from the 2000 code points starting at U+4E00.
    for (int c = 0; c < length; ++c) words += QChar(0x4E00 + (l * 31 + c * 7) % 2000);
    text += QStringLiteral("[%1 %2 %3 %4]%5\n")
                .arg(l * lineSeconds)
                .arg((l + 0.8) * lineSeconds)
                .arg(position)
                .arg(length)
                .arg(words);
    // position accumulates lengths, so each line's position is the count of all characters before
    // it.
    position += static_cast<quint64>(length);
  }
  // Drops the newline after the last line.
  return text.trimmed();
}

// Steps the scroll view down to its end and back, drawing each step.
std::vector<double> scrollFrames(platform::ui::ScrollView* scroll, QWidget* window) {
  const double end = scroll->maximumOffset().y();
  std::vector<double> frames;
  double y = 0, direction = 1;
  for (int i = 0; i < kScrollSteps; ++i) {
    // Turns round when the next step would leave the range from 0 to end: with end 20, y goes 0,
    // 7, 14, then back to 7.
    if (y + direction * kScrollStep > end || y + direction * kScrollStep < 0) direction = -direction;
    y += direction * kScrollStep;
    // Each frame is the offset change, a synchronous repaint and the pending events, timed
    // together.
    frames.push_back(millisecondsOf([&] {
      scroll->setContentOffset({0, y});
      window->repaint();
      QCoreApplication::processEvents();
    }));
  }
  return frames;
}

int editor() {
  auto tune = std::make_shared<QVTuneModel>();
  tune->_id = QStringLiteral("bench-long-tune");
  // The tune carries only the 80-line lyric; no backing, notes or sound files are set.
  tune->lrc = longLyricText();
  auto singer = std::make_shared<QVSingerModel>();
  singer->_id = QStringLiteral("bench-singer");
  singer->name = QStringLiteral("星野");
  const auto flow = QVCreationFlow::make();
  flow->state().setTune(tune);
  flow->state().setSinger(singer);

  platform::ui::Window window;
  auto* screen = new QVLyricEditVC();
  screen->setCreationFlow(flow);
  window.setRootScreen(new platform::ui::NavigationController(screen));
  window.makeKeyAndVisible();
  // The editor must show one view per lyric line before typing starts.
  if (!tunora::test::waitUntil([&] { return screen->lyricEditViews().size() == kLines; })) {
    std::fprintf(stderr, "the editor shows no %d lines\n", kLines);
    return 1;
  }
  QWidget* top = window.rootScreen()->view()->window();
  platform::ui::ScrollView* scroll = screen->scrollView();
  QLineEdit* last = screen->lyricEditViews().back()->editTextField();
  last->setFocus();
  // Scrolled to the end so the last line, which takes the keystrokes, is on screen.
  scroll->setContentOffset(scroll->maximumOffset());
  QCoreApplication::processEvents();
  // Characters typed into the last line, and deletions, each drawn.
  std::vector<double> keystrokes;
  for (int i = 0; i < kKeystrokes; ++i) {
    keystrokes.push_back(millisecondsOf([&] {
      // One of every three strokes takes a character back: the line fills slowly.
      if (i % 3 == 2) {
        last->backspace();
      } else {
        tunora::test::commitInput(last, QStringLiteral("歌"));
      }
      top->repaint();
      QCoreApplication::processEvents();
    }));
  }
  // An empty last line after 134 insertions means the input never reached it.
  if (last->text().isEmpty()) {
    std::fprintf(stderr, "the typed characters did not reach line %d\n", kLines);
    return 1;
  }
  std::printf("lyric editor of %d lines\n", kLines);
  report("character typed in line 80, drawn", keystrokes, "goal p95 <= 8 ms");
  report("scroll step of 7 pt, drawn", scrollFrames(scroll, top), "goal p95 <= 8 ms");
  return 0;
}

nlohmann::json fourMinuteSong(const QString& audioUrl, const QString& coverUrl) {
  // The lyric is the same 80-line text the editor uses.
  return {{"_id", "long1"},
          {"name", "漫长的夏天"},
          {"intro", "一首四分钟的歌"},
          {"lrc", longLyricText().toStdString()},
          {"playCount", 1234},
          {"voteCount", 56},
          {"owner", {{"_id", "u1"}, {"nickname", "小歌迷"}}},
          {"tune", {{"_id", "t1"}, {"name", "长路漫漫"}}},
          {"singer", {{"_id", "g1"}, {"name", "星野"}}},
          {"audio", {{"_id", "a1"}, {"name", "long1.wav"}, {"url", audioUrl.toStdString()}}},
          {"cover", {{"_id", "c1"}, {"name", "long1.png"}, {"url", coverUrl.toStdString()}}}};
}

// Bullets of 2 to 16 characters spread over the whole song.
nlohmann::json spreadBullets() {
  nlohmann::json bullets = nlohmann::json::array();
  for (int i = 0; i < kBullets; ++i) {
    bullets.push_back({{"_id", "b" + std::to_string(i)},
                       {"content", QString(2 + i % 15, QChar(0x4E00 + i)).toStdString()},
                       {"timepoint", static_cast<int64_t>(i * kSongSeconds * 1000 / kBullets)},
                       {"owner", {{"_id", "u" + std::to_string(i % 8)}}}});
  }
  return bullets;
}

int songPage() {
  tunora::test::LoopbackApiServer api;
  tunora::test::LoopbackFileServer files;
  tunora::test::UseLoopbackApi useApi(api);
  QTemporaryDir folder;
  const QString wave = folder.filePath(QStringLiteral("long1.wav"));
  QFile audio(wave);
  // A 240 s sine wave is written to the scratch folder, and its bytes are served by the file host.
  if (!tunora::test::writeSineWave(wave, kSongSeconds) || !audio.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot make the song's audio\n");
    return 1;
  }
  const QString audioUrl = files.serve(QStringLiteral("/long1.wav"), audio.readAll(), "audio/wav");
  const QString coverUrl = files.serve(
      QStringLiteral("/long1.png"), tunora::test::pngOf(QSize(750, 750), QColor(60, 90, 140)), "image/png");
  const nlohmann::json song = fourMinuteSong(audioUrl, coverUrl);
  api.reply("GET", "song/long1", tunora::test::ApiReply::envelope(song));
  api.reply("GET", "bullet", tunora::test::ApiReply::envelope(spreadBullets()));
  // Runs after the replies are registered.
  AppSetup::configureApplication();

  platform::ui::Window window;
  // A plain base screen sits at the root so the song page is pushed on top of it.
  auto* stack = new QVPortraitNavigationController(new QVBaseVC);
  window.setRootScreen(stack);
  window.makeKeyAndVisible();
  QWidget* top = window.rootScreen()->view()->window();
  QCoreApplication::processEvents();
  auto model = QVModelFromJSON<QVSongModel>(song);
  // Only the push and one synchronous repaint are timed; the wait for playback below falls outside
  // it.
  const double firstFrame = millisecondsOf([&] {
    pushViewControllerWithRoute(*stack, QStringLiteral("/song/long1"), model);
    top->repaint();
  });
  // qobject_cast gives null when the top screen is no QVSongVC, and then the run ends with 1.
  auto* page = qobject_cast<QVSongVC*>(stack->topScreen());
  QVAudioPlayer* player = QVAudioPlayer::sharedPlayer();
  if (page == nullptr ||
      !tunora::test::waitUntil([&] { return player->isPlaying(); }, std::chrono::seconds(20))) {
    std::fprintf(stderr, "the song page did not play the song\n");
    return 1;
  }
  std::printf("song page of a %.0f s song with %d bullets\n", kSongSeconds, kBullets);
  std::printf("first frame with the song handed over   %.3f ms\n", firstFrame);
  // Scrolls the page's table while the song plays and the bullets fly.
  report("scroll step of 7 pt, drawn, playing", scrollFrames(page->tableView(), top), "goal p95 <= 8 ms");
  player->stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  tunora::test::IsolatedEnvironment environment;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  // There is no default mode: without an argument, the usage line is printed and 2 is returned.
  const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (mode == "editor") return editor();
  if (mode == "song-page") return songPage();
  std::fprintf(stderr, "usage: bench_long_song editor|song-page\n");
  return 2;
}
