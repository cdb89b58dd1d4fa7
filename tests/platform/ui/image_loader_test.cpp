/*
 * Tests ImageLoader end to end against a local file server. It covers fetching, the memory and
 * disk caches, sharing one fetch among many targets, cancellation and vanished targets, failures,
 * and decoding to the size a picture is shown at. Each load first hands the placeholder to its
 * target and delivers the fetched picture later. The tests wait with waitUntil and
 * waitForMainQueue and use the server's request count to tell which answers came from a cache.
 * PictureDecoding and ImageMemoryCache are also tested on their own.
 */
#include "platform/ui/BannerCarousel.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/ImageMemoryCache.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PictureDecoding.h"

#include "LoopbackFileServer.h"
#include "PngFixture.h"
#include "UiTestHelpers.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace platform::ui {
namespace {

using tunora::test::pngOf;
using tunora::test::waitUntil;

QPixmap placeholder() {
  QPixmap pixmap(1, 1);
  pixmap.fill(Qt::gray);
  return pixmap;
}

class ImageLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // serve returns the URL of the content it registers; red is 3 x 2 and blue 5 x 5, so a
    // picture's size tells which one arrived.
    red = server.serve("/red.png", pngOf({3, 2}, Qt::red), "image/png");
    blue = server.serve("/blue.png", pngOf({5, 5}, Qt::blue), "image/png");
    // The disk cache lives in a temporary directory, so each test starts with it empty.
    loader = std::make_unique<ImageLoader>(folder.path(), 10 * 1024 * 1024);
  }

  // Only the top-left pixel is sampled, since each fixture picture is a single solid colour.
  QColor shownColour(const ImageView& view) { return view.image().toImage().pixelColor(0, 0); }

  tunora::test::LoopbackFileServer server;
  QTemporaryDir folder;
  std::unique_ptr<ImageLoader> loader;
  QString red;
  QString blue;
};

TEST_F(ImageLoaderTest, FirstLoadFetchesThenTheMemoryCacheAnswersAtOnce) {
  ImageView first;
  loader->setImage(&first, red, placeholder());
  // The placeholder is applied at once, before any fetch finishes.
  EXPECT_EQ(shownColour(first), QColor(Qt::gray));
  ASSERT_TRUE(waitUntil([&] { return first.image().size() == QSize(3, 2); }));
  EXPECT_EQ(shownColour(first), QColor(Qt::red));
  EXPECT_EQ(server.requestCount(), 1);

  ImageView second;
  loader->setImage(&second, red, placeholder());
  EXPECT_EQ(shownColour(second), QColor(Qt::red));  // no waiting
  EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(ImageLoaderTest, DiskCacheAnswersAfterTheMemoryIsGone) {
  ImageView view;
  loader->setImage(&view, red, placeholder());
  ASSERT_TRUE(waitUntil([&] { return view.image().size() == QSize(3, 2); }));
  const QString file = loader->diskCache().pathFor(red);
  // The disk file is named by the hex SHA-256 of the URL's UTF-8 bytes.
  EXPECT_EQ(QFileInfo(file).fileName(),
            QString::fromLatin1(QCryptographicHash::hash(red.toUtf8(), QCryptographicHash::Sha256).toHex()));
  EXPECT_TRUE(QFileInfo::exists(file));

  // A second loader over the same folder starts with an empty memory cache. It shows the
  // placeholder first but reads the picture from disk without another request.
  ImageLoader fresh(folder.path(), 10 * 1024 * 1024);
  ImageView later;
  fresh.setImage(&later, red, placeholder());
  EXPECT_EQ(shownColour(later), QColor(Qt::gray));
  ASSERT_TRUE(waitUntil([&] { return later.image().size() == QSize(3, 2); }));
  EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(ImageLoaderTest, AViewAskedForAnotherUrlNeverShowsTheFirst) {
  std::vector<QSize> shown;
  QObject target;
  auto record = [&](const QPixmap& image) { shown.push_back(image.size()); };
  loader->load(&target, red, placeholder(), record);
  // The second load on the same target replaces the first: red still reaches the cache, but its
  // result must not reach the callback.
  loader->load(&target, blue, placeholder(), record);
  ASSERT_TRUE(waitUntil([&] {
    return loader->memoryCache().contains(red) && loader->memoryCache().contains(blue) && shown.size() == 3;
  }));
  ASSERT_TRUE(tunora::test::waitForMainQueue());  // what the answers handed on has run
  // The callback sees two placeholders, one per load, then blue only.
  EXPECT_EQ(shown, (std::vector<QSize>{{1, 1}, {1, 1}, {5, 5}}));
}

TEST_F(ImageLoaderTest, ManyAskersOfOneUrlShareOneFetch) {
  std::vector<std::unique_ptr<ImageView>> views;
  for (int i = 0; i < 5; ++i) {
    views.push_back(std::make_unique<ImageView>());
    loader->setImage(views.back().get(), blue, placeholder());
  }
  ASSERT_TRUE(waitUntil([&] {
    return std::all_of(views.begin(), views.end(),
                       [](const auto& v) { return v->image().size() == QSize(5, 5); });
  }));
  EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(ImageLoaderTest, ATargetThatWentAwayGetsNothing) {
  int applied = 0;
  auto target = std::make_unique<QObject>();
  loader->load(target.get(), red, placeholder(), [&](const QPixmap&) { ++applied; });
  target.reset();
  ASSERT_TRUE(waitUntil([&] { return loader->memoryCache().contains(red); }));
  ASSERT_TRUE(tunora::test::waitForMainQueue());
  // Only the placeholder counts, because the fetched picture is dropped once its target is
  // destroyed.
  EXPECT_EQ(applied, 1);  // the placeholder only
}

TEST_F(ImageLoaderTest, CancelledTargetKeepsWhatItShows) {
  ImageView view;
  view.resize(30, 20);
  loader->setImage(&view, red, placeholder());
  loader->cancel(&view);
  ASSERT_TRUE(waitUntil([&] {
    // The key includes the view's 30 x 20 size. The fetch still finishes and fills the cache after
    // the cancel, but the view is left as it was.
    return loader->memoryCache().contains(ImageLoader::cacheKey(red, {30, 20}));
  }));
  ASSERT_TRUE(tunora::test::waitForMainQueue());
  EXPECT_EQ(shownColour(view), QColor(Qt::gray));
}

TEST_F(ImageLoaderTest, FailuresLeaveThePlaceholder) {
  const QString notAnImage = server.serve("/text.png", "hello", "image/png");
  const QString missing = QString(red).replace("/red.png", "/missing.png");
  // A picture URL is outside input: a local file or device is never read.
  for (const QString& url : {notAnImage, missing, QStringLiteral("file:///dev/zero")}) {
    ImageView view;
    QSignalSpy failures(loader.get(), &ImageLoader::failed);
    loader->setImage(&view, url, placeholder());
    // The loop tries a body that is not a picture, an address the server does not serve, and a
    // file URL. For each, failed carries the URL as its first argument.
    ASSERT_TRUE(failures.wait(3000)) << url.toStdString();
    EXPECT_EQ(failures.first().at(0).toString(), url);
    EXPECT_EQ(shownColour(view), QColor(Qt::gray));
    // A failed load leaves no file behind in the disk cache.
    EXPECT_FALSE(QFileInfo::exists(loader->diskCache().pathFor(url)));
  }
}

TEST_F(ImageLoaderTest, NoUrlShowsThePlaceholderAndAsksNothing) {
  // An empty string and one without a scheme are turned away before any request, as the later real
  // load being the first request shows.
  for (const QString& url : {QString(), QString("no scheme")}) {
    ImageView view;
    loader->setImage(&view, url, placeholder());
    EXPECT_EQ(shownColour(view), QColor(Qt::gray));
  }
  // A load with an address after them is the first that asks.
  ImageView loaded;
  loader->setImage(&loaded, red, placeholder());
  ASSERT_TRUE(waitUntil([&] { return shownColour(loaded) == QColor(Qt::red); }));
  EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(ImageLoaderTest, ButtonGetsTheBackgroundOfNormalAndHighlighted) {
  Button button;
  loader->setBackgroundImage(&button, blue, placeholder());
  // The placeholder goes to Highlighted as well as Normal, and the fetched picture replaces both.
  EXPECT_EQ(button.backgroundImage(Button::State::Highlighted).size(), QSize(1, 1));
  ASSERT_TRUE(waitUntil([&] { return button.backgroundImage(Button::State::Normal).size() == QSize(5, 5); }));
  EXPECT_EQ(button.backgroundImage(Button::State::Highlighted).size(), QSize(5, 5));
}

TEST_F(ImageLoaderTest, APictureIsDecodedAndKeptAtTheSizeItIsShown) {
  const QString large = server.serve("/large.png", pngOf({1600, 1200}, Qt::red), "image/png");
  ImageView small;
  small.resize(100, 100);
  loader->setImage(&small, large, placeholder());
  ASSERT_TRUE(waitUntil([&] { return shownColour(small) == QColor(Qt::red); }));
  // Just covering the view: its height, and the width that keeps the shape.
  EXPECT_EQ(small.image().size(), QSize(134, 100));
  const QSize smallPixels(100, 100);
  const qint64 smallBytes =
      loader->memoryCache().find(ImageLoader::cacheKey(large, smallPixels))->sizeInBytes();
  // Only the decoded small copy is kept in memory, not the full 1600 x 1200 picture.
  EXPECT_EQ(loader->memoryCache().usedBytes(), smallBytes) << "only what is shown is kept";
  // 134 * 100 * 4 is that copy at four bytes per pixel.
  EXPECT_LE(smallBytes, 134 * 100 * 4);

  ImageView wide;
  wide.resize(400, 300);
  // 400 x 300 is exactly a quarter of the source on both sides.
  loader->setImage(&wide, large, placeholder());
  ASSERT_TRUE(waitUntil([&] { return wide.image().size() == QSize(400, 300); }))
      << "a larger view gets its own size, not the smaller copy";
  EXPECT_EQ(server.requestCount(), 1) << "decoded again from the disk cache";

  QObject unknown;
  QSize shown;
  // A plain QObject has no shown size, so decoding uses the size box, which 1600 x 1200 fits
  // whole.
  loader->load(&unknown, large, placeholder(), [&](const QPixmap& image) { shown = image.size(); });
  ASSERT_TRUE(waitUntil([&] { return shown == QSize(1600, 1200); })) << "what fits the box whole stays whole";
}

TEST_F(ImageLoaderTest, PicturesOverThePixelLimitAreRefusedBeforeTheyAreDecoded) {
  for (const char* format : {"PNG", "JPG"}) {
    SCOPED_TRACE(format);
    // The served picture claims 5600 x 5600 pixels, and it must be refused on that claim alone.
    const QString url = server.serve(QString("/huge.") + format,
                                     tunora::test::pictureClaiming(format, {5600, 5600}), "image/png");
    ImageView view;
    view.resize(100, 100);
    QSignalSpy failures(loader.get(), &ImageLoader::failed);
    loader->setImage(&view, url, placeholder());
    ASSERT_TRUE(failures.wait(3000));
    // The failure reason is the failed signal's second argument.
    EXPECT_EQ(failures.first().at(1).toString(), "picture too large: 5600x5600 pixels");
    EXPECT_EQ(shownColour(view), QColor(Qt::gray));
  }
}

TEST_F(ImageLoaderTest, BannersAreDecodedAtTheSizeOfTheirPage) {
  const QString wide = server.serve("/banner.png", pngOf({1500, 1000}, Qt::red), "image/png");
  BannerCarousel carousel(QRect(0, 0, 375, 250), placeholder());
  carousel.setImageUrls({wide});
  auto* page = carousel.findChild<QWidget*>("bannerPage0");
  ASSERT_NE(page, nullptr);
  auto* picture = page->findChild<ImageView*>();
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(waitUntil([&] { return shownColour(*picture) == QColor(Qt::red); }));
  // 1500 x 1000 shrinks by four to exactly the 375 x 250 page.
  EXPECT_EQ(picture->image().size(), QSize(375, 250));
}

TEST(PictureDecodingTest, DecodesJustCoveringWhatIsShown) {
  struct Case {
    const char* why;
    QSize source;
    QSize shown;
    QSize decoded;
  };
  // 1600 x 1200 into 100 x 100 scales by height to 134 x 100. 1000 x 500 into 50 x 200 also scales
  // by height, 0.4, to 400 x 200. 30 x 20 stays as it is. With no shown size, the longer side is
  // capped at 2048, so 4000 x 1000 becomes 2048 x 512.
  const Case cases[] = {
      {"a square into a square", {1000, 1000}, {100, 100}, {100, 100}},
      {"a wide picture keeps its shape and covers the height", {1600, 1200}, {100, 100}, {134, 100}},
      {"a tall view needs the height", {1000, 500}, {50, 200}, {400, 200}},
      {"a picture smaller than its view is never enlarged", {30, 20}, {300, 200}, {30, 20}},
      {"a view of unknown size gets the box", {4000, 1000}, {}, {2048, 512}},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.why);
    // Each case runs through PNG and JPEG encodings, so the sizing must not depend on the format.
    for (const char* format : {"PNG", "JPG"}) {
      QImage image(item.source, QImage::Format_RGB32);
      image.fill(Qt::blue);
      QByteArray bytes;
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      image.save(&buffer, format);
      const DecodedPicture decoded = decodePicture(bytes, item.shown);
      EXPECT_EQ(decoded.image.size(), item.decoded) << format << " " << decoded.error.toStdString();
    }
  }
  // Bytes that are not a picture give a null image and a non-empty error.
  const DecodedPicture notAPicture = decodePicture("hello", {10, 10});
  EXPECT_TRUE(notAPicture.image.isNull());
  EXPECT_FALSE(notAPicture.error.isEmpty());
}

TEST(ImageMemoryCacheTest, LeastRecentlyUsedGoFirst) {
  QImage image(10, 10, QImage::Format_ARGB32);  // 400 bytes
  ImageMemoryCache cache(1000);
  cache.insert("a", image);
  cache.insert("b", image);
  ASSERT_TRUE(cache.find("a").has_value());  // a is now the most recent
  // A third 400-byte image would bring the total to 1200, over the 1000-byte limit, so the least
  // recently used entry, b, is evicted.
  cache.insert("c", image);
  EXPECT_TRUE(cache.contains("a"));
  EXPECT_FALSE(cache.contains("b"));
  EXPECT_TRUE(cache.contains("c"));
  EXPECT_EQ(cache.usedBytes(), 800);
  cache.insert("a", image);  // replacing counts once
  EXPECT_EQ(cache.usedBytes(), 800);
  // 100 x 100 x 4 = 40000 bytes can never fit, so it is not stored and nothing is evicted for it.
  cache.insert("huge", QImage(100, 100, QImage::Format_ARGB32));
  EXPECT_FALSE(cache.contains("huge"));
  EXPECT_TRUE(cache.contains("c"));
}

}  // namespace
}  // namespace platform::ui
