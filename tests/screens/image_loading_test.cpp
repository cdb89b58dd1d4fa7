/*
 * Tests the helpers that put a downloaded picture into an ImageView or into a Button's background.
 * Each test serves PNGs from its own file server and compares what the widget shows against the
 * "global_placeholder" image. The helpers show the placeholder first and swap in the picture once
 * it arrives, so tests poll with waitUntil instead of checking right after the call. The server's
 * request count checks that nothing is fetched when there is nothing to load.
 */
#include "LoopbackFileServer.h"
#include "PngFixture.h"
#include "UiTestHelpers.h"
#include "model/QVFileModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "screens/QVImageLoading.h"
#include "screens/QVImages.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

using tunora::test::pngOf;

// Compares pixels after converting both sides to RGB32, so equal colours stored in different
// formats still match; a null shown pixmap never matches, even against a null expected one.
bool shows(const QPixmap& shown, const QPixmap& expected) {
  return !shown.isNull() && shown.toImage().convertToFormat(QImage::Format_RGB32) ==
                                expected.toImage().convertToFormat(QImage::Format_RGB32);
}

class ImageLoadingTest : public testing::Test {
 protected:
  // Loaded before each test so the comparisons use the same image the helpers fall back to.
  void SetUp() override { placeholder_ = QVImages::named("global_placeholder"); }

  // Each test gets its own server: serve returns the address for a path, and requestCount tells
  // how many fetches reached it.
  tunora::test::LoopbackFileServer files_;
  QPixmap placeholder_;
};

TEST_F(ImageLoadingTest, AnAddressWithSpacesAndChineseIsEscapedAndLoaded) {
  // The path holds a space and Chinese characters, so the helper must escape the address before
  // requesting it. A 30×20 red PNG differs from the placeholder in both size and colour.
  const QString url = files_.serve("/covers/我的 封面.png", pngOf({30, 20}, Qt::red), "image/png");
  platform::ui::ImageView view;
  qv_setImageWithURLString(&view, url);
  // Checked right after the call, before the event loop has had a chance to finish the download.
  EXPECT_TRUE(shows(view.image(), placeholder_)) << "the placeholder shows while loading";
  // Reaching 30×20 is the sign that the served picture has replaced the placeholder.
  ASSERT_TRUE(tunora::test::waitUntil([&] { return view.image().size() == QSize(30, 20); }));
  EXPECT_EQ(view.image().toImage().pixelColor(5, 5), QColor(Qt::red));
}

TEST_F(ImageLoadingTest, AFileLoadsItsThumbnailForTheViewsSize) {
  auto file = std::make_shared<QVFileModel>();
  file->url = files_.serve("/covers/cover.png", pngOf({40, 40}, Qt::blue), "image/png");
  platform::ui::ImageView view;
  // The view is 100×100 but the file is 40×40; the picture must arrive at its own 40×40 size after
  // exactly one request.
  view.resize(100, 100);
  qv_setImageWithFile(&view, file);
  ASSERT_TRUE(tunora::test::waitUntil([&] { return view.image().size() == QSize(40, 40); }));
  EXPECT_EQ(files_.requestCount(), 1);
}

TEST_F(ImageLoadingTest, AFileWithoutAddressOrNoFileLeavesThePlaceholder) {
  platform::ui::ImageView withoutUrl;
  // A model whose url was never set, a null file, and a Button given a null file must all keep the
  // placeholder.
  qv_setImageWithFile(&withoutUrl, std::make_shared<QVFileModel>());
  platform::ui::ImageView withoutFile;
  qv_setImageWithFile(&withoutFile, nullptr);
  platform::ui::Button button;
  qv_setBackgroundImageWithFile(&button, nullptr);
  // Drains queued main-thread work so any deferred assignment has already happened before the
  // checks.
  ASSERT_TRUE(tunora::test::waitForMainQueue());
  EXPECT_TRUE(shows(withoutUrl.image(), placeholder_));
  EXPECT_TRUE(shows(withoutFile.image(), placeholder_));
  EXPECT_TRUE(shows(button.backgroundImage(platform::ui::Button::State::Normal), placeholder_));
  // None of the three empty cases may reach the server.
  EXPECT_EQ(files_.requestCount(), 0);
}

TEST_F(ImageLoadingTest, AButtonGetsTheBackgroundForNormalAndHighlighted) {
  const QString url = files_.serve("/avatar.png", pngOf({16, 16}, Qt::green), "image/png");
  platform::ui::Button button;
  // The address form must set both the Normal and the Highlighted state; the test waits on Normal,
  // then reads Highlighted at once.
  qv_setBackgroundImageWithURLString(&button, url);
  using State = platform::ui::Button::State;
  ASSERT_TRUE(
      tunora::test::waitUntil([&] { return button.backgroundImage(State::Normal).size() == QSize(16, 16); }));
  EXPECT_EQ(button.backgroundImage(State::Highlighted).size(), QSize(16, 16));

  auto file = std::make_shared<QVFileModel>();
  file->url = files_.serve("/avatar-big.png", pngOf({24, 24}, Qt::green), "image/png");
  // Second pass through the file model on a 48×48 button: the 24×24 picture must replace the
  // earlier 16×16 one in the Highlighted state as well.
  button.resize(48, 48);
  qv_setBackgroundImageWithFile(&button, file);
  EXPECT_TRUE(tunora::test::waitUntil(
      [&] { return button.backgroundImage(State::Highlighted).size() == QSize(24, 24); }));
}

}  // namespace
