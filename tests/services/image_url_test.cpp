/*
 * Checks QVQiniuImageUrlHelper::urlOfImage, which builds an image address from a file model, a
 * size in points and a scale. A table of parameterized cases gives each input with the address it
 * must produce. A separate test checks that leaving out the scale uses the screen's device pixel
 * ratio.
 */
#include "services/QVQiniuImageUrlHelper.h"

#include "QtPrinters.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

// A picture model with only its url and GIF flag set.
std::shared_ptr<QVFileModel> picture(std::optional<QString> url, bool isGif = false) {
  auto file = std::make_shared<QVFileModel>();
  file->url = std::move(url);
  file->isGif = isGif;
  return file;
}

// One table row: the input to urlOfImage and the exact address expected.
struct UrlCase {
  const char* name;
  std::shared_ptr<QVFileModel> file;
  QSizeF points;
  double scale;
  QString expected;
};

void PrintTo(const UrlCase& entry, std::ostream* out) { *out << entry.name; }

class ImageUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(ImageUrlTest, BuildsTheThumbnailAddress) {
  const UrlCase& entry = GetParam();
  EXPECT_EQ(QVQiniuImageUrlHelper::urlOfImage(entry.file, entry.points, entry.scale), entry.expected);
}

const QString kJpg = "http://img.example/cover.jpg";

// Pixels are points times scale: 100 times 2 gives 200, and 281.25 times 2 keeps the fraction as
// 562.5. A zero side drops the thumbnail step. So does a side above 10000 pixels: 5000 times 2
// gives 10000 and is kept, 5000.5 times 2 gives 10001 and 3334 times 3 gives 10002, both dropped.
// Only the thumbnail form percent-escapes spaces and Chinese. A GIF returns its own url escaped,
// with no added query, keeping any existing query and escapes. A missing file or url gives an
// empty string.
INSTANTIATE_TEST_SUITE_P(
    Rules, ImageUrlTest,
    ::testing::Values(
        UrlCase{"NoFile", nullptr, {100, 100}, 2, ""},
        UrlCase{"FileWithoutUrl", picture(std::nullopt), {100, 100}, 2, ""},
        UrlCase{"ScaleTwo",
                picture(kJpg),
                {100, 100},
                2,
                kJpg + "?imageMogr2/auto-orient/thumbnail/!200x200r/format/jpg"},
        UrlCase{"FractionalPixels",
                picture(kJpg),
                {375, 281.25},
                2,
                kJpg + "?imageMogr2/auto-orient/thumbnail/!750x562.5r/format/jpg"},
        UrlCase{"ScaleThree",
                picture(kJpg),
                {120, 90},
                3,
                kJpg + "?imageMogr2/auto-orient/thumbnail/!360x270r/format/jpg"},
        UrlCase{"ZeroWidth", picture(kJpg), {0, 100}, 2, kJpg + "?imageMogr2/auto-orient/format/jpg"},
        UrlCase{"ZeroHeight", picture(kJpg), {100, 0}, 2, kJpg + "?imageMogr2/auto-orient/format/jpg"},
        UrlCase{"TenThousandPixelsIsAllowed",
                picture(kJpg),
                {5000, 10},
                2,
                kJpg + "?imageMogr2/auto-orient/thumbnail/!10000x20r/format/jpg"},
        UrlCase{"AboveTenThousandPixelsWide",
                picture(kJpg),
                {5000.5, 10},
                2,
                kJpg + "?imageMogr2/auto-orient/format/jpg"},
        UrlCase{"AboveTenThousandPixelsHigh",
                picture(kJpg),
                {10, 3334},
                3,
                kJpg + "?imageMogr2/auto-orient/format/jpg"},
        UrlCase{"ThumbnailIsEscapedKeepingReservedCharacters",
                picture("http://img.example/封面 1.jpg"),
                {10, 10},
                1,
                "http://img.example/%E5%B0%81%E9%9D%A2%201.jpg?imageMogr2/auto-orient/thumbnail/!10x10r/"
                "format/jpg"},
        UrlCase{"FullSizeFormIsNotEscaped",
                picture("http://img.example/a b.jpg"),
                {0, 10},
                1,
                "http://img.example/a b.jpg?imageMogr2/auto-orient/format/jpg"},
        UrlCase{"GifKeepsItsOwnUrlEscaped",
                picture("http://img.example/动图 1.gif", true),
                {100, 100},
                2,
                "http://img.example/%E5%8A%A8%E5%9B%BE%201.gif"},
        UrlCase{"GifIgnoresAZeroSize",
                picture("http://img.example/a.gif?v=1&w=2", true),
                {0, 0},
                2,
                "http://img.example/a.gif?v=1&w=2"},
        UrlCase{"ExistingEscapesAreKept",
                picture("http://img.example/a%20b.gif", true),
                {1, 1},
                1,
                "http://img.example/a%20b.gif"}),
    [](const auto& info) { return std::string(info.param.name); });

// The two-argument form must equal the three-argument form given the application's device pixel
// ratio.
TEST(ImageUrl, UsesTheScaleOfTheScreen) {
  const auto file = picture(kJpg);
  const double scale = qGuiApp->devicePixelRatio();
  EXPECT_EQ(QVQiniuImageUrlHelper::urlOfImage(file, {100, 50}),
            QVQiniuImageUrlHelper::urlOfImage(file, {100, 50}, scale));
}

}  // namespace
