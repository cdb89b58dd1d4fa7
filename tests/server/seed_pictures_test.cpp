// The seed's pictures: titles that fit, and stay off the parts of a picture
// that screens cover with their own texts and bars.

#include "server/SeedPictures.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace tunora::test {
namespace {

using server::TitleBand;

// Each case lays out a title in a width×height box and checks five things: the lines rejoin into
// the title unchanged, the line count is as expected, and each line's advance in the returned font
// fits the width. When there is more than one line, no line holds a lone character. The reported
// height fits the box yet still holds every line.
TEST(SeedTitleLayout, LinesFitAndNoCharacterStandsAlone) {
  struct Case {
    const char* title;
    int width;
    int height;
    int lines;
  };
  // Each case pairs a title with a box and the line count it must give. For example, "一二三" stays
  // on one line at width 100, while the fifteen-character repeated title in a 500×500 box must
  // take two lines.
  for (const Case& entry :
       {Case{"夏日歌会", 625, 290, 1}, Case{"本周推荐：写给你的歌", 625, 290, 2},
        Case{"新曲：星光序曲", 625, 290, 1}, Case{"星空填词大赛", 300, 400, 2}, Case{"一二三", 100, 400, 1},
        Case{"歌", 500, 500, 1}, Case{"写给你的歌写给你的歌写给你的歌", 500, 500, 2}}) {
    SCOPED_TRACE(entry.title);
    const auto layout =
        server::layOutTitle(QString::fromUtf8(entry.title), "Tunora", entry.width, entry.height);
    EXPECT_EQ(layout.lines.join(QString()), QString::fromUtf8(entry.title)) << "every character, in order";
    EXPECT_EQ(layout.lines.size(), entry.lines);
    const QFontMetrics metrics(layout.titleFont);
    for (const QString& line : layout.lines) {
      EXPECT_LE(metrics.horizontalAdvance(line), entry.width) << line.toStdString();
      if (layout.lines.size() > 1) {
        EXPECT_GE(line.size(), 2) << line.toStdString();
      }
    }
    EXPECT_LE(layout.height, entry.height);
    // The height must be at least the line count times the font's line height, so two lines need
    // at least 2 × metrics.height().
    EXPECT_GE(layout.height, int(layout.lines.size()) * metrics.height());
  }
}

TEST(SeedTitleLayout, TwoLinesBreakAfterPunctuation) {
  const auto layout = server::layOutTitle("本周推荐：写给你的歌", "", 400, 400);
  // The break falls just after the full-width colon, and the colon stays at the end of the first
  // line.
  EXPECT_EQ(layout.lines, (QStringList{"本周推荐：", "写给你的歌"}));
}

// The rows where a cover with a title differs from the same cover without
// one: where the title and subtitle were drawn.
std::pair<int, int> rowsWithText(const QImage& titled, const QImage& bare) {
  // Both stay -1 when every row matches, which the caller reads as nothing drawn.
  int first = -1, last = -1;
  for (int y = 0; y < titled.height(); ++y) {
    // Each row is read as width packed QRgb values, so both images must share width, height and a
    // 32-bit pixel layout. The caller guarantees this by painting both with the same size and
    // band.
    const auto* a = reinterpret_cast<const QRgb*>(titled.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(bare.constScanLine(y));
    if (std::equal(a, a + titled.width(), b)) continue;
    if (first < 0) first = y;
    last = y;
  }
  return {first, last};
}

TEST(SeedPictures, TitlesStayInsideTheirBand) {
  struct Case {
    const char* title;
    const char* subtitle;
    int width;
    int height;
    TitleBand band;
  };
  for (const Case& entry : {Case{"夏日歌会", "火热进行中", 750, 924, server::kEventBand},
                            Case{"星空填词大赛", "火热进行中", 750, 924, server::kEventBand},
                            Case{"本周推荐：写给你的歌", "Tunora", 750, 500, server::kBannerBand},
                            Case{"新曲：星光序曲", "Tunora", 750, 500, server::kBannerBand},
                            Case{"月光小夜曲", "群星", 600, 600, server::kWholePicture}}) {
    SCOPED_TRACE(entry.title);
    const QImage titled =
        server::paintCover(entry.title, entry.subtitle, 40, entry.width, entry.height, entry.band);
    // The bare cover uses the same 40, size and band with empty texts, so any row that differs
    // holds title or subtitle pixels.
    const QImage bare = server::paintCover("", "", 40, entry.width, entry.height, entry.band);
    const auto [first, last] = rowsWithText(titled, bare);
    ASSERT_GE(first, 0) << "no title was drawn";
    // The band edges are fractions of the height and are truncated by int(). For example, a top of
    // 0.5 on a 924-row cover would allow text from row 462.
    EXPECT_GE(first, int(entry.band.top * entry.height)) << "the title reaches above its band";
    EXPECT_LE(last, int(entry.band.bottom * entry.height)) << "the title reaches below its band";
  }
}

}  // namespace
}  // namespace tunora::test
