// Draws the pictures the app ships with, so none of them is anyone else's
// artwork. Run again after changing a drawing: tunora-images resources/images
// (the desktop icons go beside it, to resources/desktop/icons).

#include "Drawing.h"
#include "platform/ui/TextLines.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <array>
#include <cmath>
#include <cstdio>

// The file is folder/name.png, and QImage::save picks the PNG format from that suffix; a failure
// prints the path on stderr and returns false, which callers fold into their overall result.
bool savePicture(const QImage& image, const QString& folder, const QString& name) {
  const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
  if (!image.save(path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

// A new QImage holds uninitialised pixels, so the fill is needed to keep every area a drawing
// leaves unpainted transparent in the PNG.
QImage blankPicture(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

QFont appFont(int pixelSize, bool bold) {
  QFont font;
  // The first family is preferred; the second is used where the first is not installed.
  font.setFamilies({QStringLiteral("FZLTHJW--GB1-0"), QStringLiteral("Noto Sans CJK SC")});
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

QPen linePen(const QColor& color, double width) {
  // Round caps and joins keep line ends and corners soft at the small sizes of these marks.
  return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Draws a filled bubble and its pointer as one shape with two centred lines of text, on a
// transparent picture of the given size.
QImage tipPicture(QSize size, const QRectF& bubbleRect, const QPolygonF& pointer, const QColor& fill,
                  const TipText& headline, const TipText& line) {
  QImage image = blankPicture(size.width(), size.height());
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  QPainterPath bubble;
  bubble.addRoundedRect(bubbleRect, 10, 10);
  bubble.addPolygon(pointer);
  // A QPainterPath fills odd-even by default, so the overlap of the rectangle and the pointer
  // would come out as a hole; simplified() merges them into one outline first.
  painter.drawPath(bubble.simplified());
  // The headline is drawn first, then the line, each with its own colour and pixel size, never
  // bold.
  for (const TipText& text : {headline, line}) {
    painter.setPen(text.color);
    painter.setFont(appFont(text.pixelSize));
    painter.drawText(text.rect, Qt::AlignCenter, text.text);
  }
  return image;
}

namespace {

const QColor kAccent(0, 213, 250);
const QColor kBar(0x1A, 0x1B, 0x1F);

// One intro page: a dark gradient, a ring of notes and the step's words.
QImage introPage(int width, int height, int page, const QString& headline, const QStringList& phrases) {
  QImage image = blankPicture(width, height);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient background(0, 0, 0, height);
  background.setColorAt(0, kBar);
  // The bottom colour's hue moves 25 degrees per page: page 1 gives 215, page 5 gives 315, so each
  // step looks different.
  background.setColorAt(1, QColor::fromHsv((190 + page * 25) % 360, 160, 90));
  painter.fillRect(image.rect(), background);

  // The ring sits at 38 % of the height with a radius of 28 % of the width; a 375-wide screen
  // gives a radius of 105.
  const QPointF centre(width / 2.0, height * 0.38);
  const double radius = width * 0.28;
  painter.setPen(QPen(kAccent, 3));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(centre, radius, radius);
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < page; ++i) {
    // Dots step a fifth of a turn clockwise from the top; page 3 gets three dots at 0, 72 and 144
    // degrees, and only the last one is in the accent colour.
    const double angle = -M_PI / 2 + i * 2 * M_PI / 5;
    painter.setBrush(i == page - 1 ? kAccent : QColor(255, 255, 255, 160));
    painter.drawEllipse(centre + QPointF(std::cos(angle), std::sin(angle)) * radius, 9, 9);
  }
  painter.setPen(Qt::white);
  painter.setFont(appFont(64, true));
  // The page number is centred in the ring's bounding square.
  painter.drawText(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), Qt::AlignCenter,
                   QString::number(page));

  painter.setFont(appFont(26, true));
  // The headline box runs from 62 % of the height for 40 pixels; the phrases below start 48 pixels
  // down, leaving an 8-pixel gap.
  painter.drawText(QRectF(0, height * 0.62, width, 40), Qt::AlignHCenter | Qt::AlignVCenter, headline);
  painter.setPen(QColor(255, 255, 255, 200));
  const QFont font = appFont(15);
  painter.setFont(font);
  // A phrase gets a line of its own and breaks only where it must.
  QStringList lines;
  // Lines are broken to width − 48, matching the 24-pixel margins of the text boxes below.
  for (const QString& phrase : phrases) lines << platform::ui::breakLines(phrase, font, width - 48);
  // Four pixels of extra spacing on top of the font's own line spacing separate the lines.
  const double lineHeight = QFontMetricsF(font).lineSpacing() + 4;
  for (int index = 0; index < lines.size(); ++index) {
    painter.drawText(QRectF(24, height * 0.62 + 48 + index * lineHeight, width - 48, lineHeight),
                     Qt::AlignHCenter | Qt::AlignVCenter, lines[index]);
  }
  return image;
}

QImage backMark() {
  QImage image = blankPicture(13, 22);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // A chevron pointing left, 9 pixels deep, with its point at mid-height.
  painter.drawPolyline(QPolygonF({QPointF(11, 2), QPointF(2, 11), QPointF(11, 20)}));
  return image;
}

QImage tabTriangle() {
  QImage image = blankPicture(10, 7);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kAccent);
  // Points up, the reverse of the grey sign-in triangle.
  painter.drawPolygon(QPolygonF({QPointF(0, 7), QPointF(5, 0), QPointF(10, 7)}));
  return image;
}

QImage placeholder() {
  QImage image = blankPicture(120, 120);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // A light grey square with a darker note: a head at (50, 78), a stem up to y = 34 and a flag to
  // the right.
  painter.fillRect(image.rect(), QColor(214, 220, 220));
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(188, 196, 196));
  painter.drawEllipse(QPointF(50, 78), 12, 9);
  painter.drawRect(QRectF(58, 34, 4, 44));
  painter.drawRect(QRectF(58, 34, 18, 5));
  return image;
}

// The listen mark: a speaker with two sound waves.
QImage listenIcon(const QColor& mark) {
  QImage image = blankPicture(22, 18);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(mark);
  painter.drawPolygon(QPolygonF(
      {QPointF(1, 6), QPointF(5, 6), QPointF(10, 2), QPointF(10, 16), QPointF(5, 12), QPointF(1, 12)}));
  painter.setPen(QPen(mark, 1.6, Qt::SolidLine, Qt::RoundCap));
  painter.setBrush(Qt::NoBrush);
  // Arc angles are in sixteenths of a degree: both arcs run from −50 to +50 degrees, so they open
  // to the right of the speaker.
  painter.drawArc(QRectF(8, 5, 8, 8), -50 * 16, 100 * 16);
  painter.drawArc(QRectF(7, 1.5, 14, 15), -50 * 16, 100 * 16);
  return image;
}

// The pause mark: two bars.
QImage pauseIcon(const QColor& mark) {
  QImage image = blankPicture(22, 18);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(mark);
  // Two 4-pixel bars 4 pixels apart, centred in the 22-pixel width.
  painter.drawRoundedRect(QRectF(5, 2, 4, 14), 1, 1);
  painter.drawRoundedRect(QRectF(13, 2, 4, 14), 1, 1);
  return image;
}

// The play mark in the middle of the song player: a ring around a triangle.
QImage playMark() {
  QImage image = blankPicture(64, 64);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(255, 255, 255, 230), 3));
  painter.setBrush(QColor(0, 0, 0, 60));
  painter.drawEllipse(QPointF(32, 32), 29, 29);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 230));
  // The triangle's centroid x is (25 + 46 + 25) / 3 = 32, the ring's centre, so the triangle sits
  // in the middle.
  painter.drawPolygon(QPolygonF({QPointF(25, 19), QPointF(46, 32), QPointF(25, 45)}));
  return image;
}

// The send mark of the bullet bar: a paper plane.
QImage bulletSendMark() {
  QImage image = blankPicture(20, 20);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(170, 170, 170), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  // The paper plane's outline; the line below draws the fold from (9, 11) to the nose.
  painter.drawPolygon(QPolygonF({QPointF(2, 9), QPointF(18, 2), QPointF(12, 18), QPointF(9, 11)}));
  painter.drawLine(QPointF(9, 11), QPointF(18, 2));
  return image;
}

// Leaves the brush empty, so a caller that fills shapes afterwards must set its own brush, as
// headphones does.
void pen(QPainter& painter, const QColor& color, double width) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(linePen(color, width));
  painter.setBrush(Qt::NoBrush);
}

// Headphones: the play-count mark on song covers.
QImage headphones(int side, const QColor& color) {
  // All sizes are fractions of side: side 12 gives a 1.2 pen, a band in an 8.4 box and cups 2.64
  // wide.
  QImage image = blankPicture(side, side);
  QPainter painter(&image);
  const double s = side;
  pen(painter, color, s / 10);
  // 0 to 180 degrees is the upper half of the circle: the headband.
  painter.drawArc(QRectF(s * 0.15, s * 0.15, s * 0.7, s * 0.7), 0, 180 * 16);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawRoundedRect(QRectF(s * 0.1, s * 0.5, s * 0.22, s * 0.38), s * 0.06, s * 0.06);
  painter.drawRoundedRect(QRectF(s * 0.68, s * 0.5, s * 0.22, s * 0.38), s * 0.06, s * 0.06);
  return image;
}

// The app's name as the home page's title.
QImage titleMark() {
  QImage image = blankPicture(96, 26);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kAccent);
  painter.drawEllipse(QPointF(9, 17), 5, 4);
  painter.drawRect(QRectF(12, 3, 2.5, 14));
  painter.drawRect(QRectF(12, 3, 7, 2.5));
  painter.setPen(Qt::white);
  painter.setFont(appFont(19, true));
  // The text box starts at x = 22, just right of the note, whose flag ends at x = 19.
  painter.drawText(QRectF(22, 0, 74, 26), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tunora"));
  return image;
}

QImage userMark() {
  QImage image = blankPicture(22, 22);
  QPainter painter(&image);
  pen(painter, Qt::white, 1.8);
  painter.drawEllipse(QPointF(11, 7.5), 4.5, 4.5);
  // The arc's box reaches y = 27, past the 22-pixel bottom, so the shoulders are cut off at the
  // picture's edge.
  painter.drawArc(QRectF(3, 13, 16, 14), 0, 180 * 16);
  return image;
}

QImage noticeMark() {
  QImage image = blankPicture(22, 22);
  QPainter painter(&image);
  pen(painter, Qt::white, 1.8);
  QPainterPath bell;
  bell.moveTo(4, 16.5);
  bell.lineTo(18, 16.5);
  bell.cubicTo(16, 14, 16.5, 11, 16.5, 9);
  bell.cubicTo(16.5, 5.5, 14, 3.2, 11, 3.2);
  bell.cubicTo(8, 3.2, 5.5, 5.5, 5.5, 9);
  bell.cubicTo(5.5, 11, 6, 14, 4, 16.5);
  painter.drawPath(bell);
  // The lower half of a small ellipse under the bell: its clapper.
  painter.drawArc(QRectF(8.5, 16, 5, 4), 180 * 16, 180 * 16);
  return image;
}

QImage addMark() {
  QImage image = blankPicture(18, 18);
  QPainter painter(&image);
  pen(painter, Qt::white, 1.6);
  painter.drawEllipse(QRectF(1, 1, 16, 16));
  painter.drawLine(QPointF(9, 5), QPointF(9, 13));
  painter.drawLine(QPointF(5, 9), QPointF(13, 9));
  return image;
}

// A plus on the cover, for adding a picture.
QImage coverAddMark() {
  QImage image = blankPicture(28, 28);
  QPainter painter(&image);
  pen(painter, Qt::white, 3);
  painter.drawLine(QPointF(14, 3), QPointF(14, 25));
  painter.drawLine(QPointF(3, 14), QPointF(25, 14));
  return image;
}

QImage starMark() {
  QImage image = blankPicture(14, 14);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 200, 40));
  QPolygonF star;
  // Ten points alternate between an outer radius of 6.5 and an inner one of 2.8, 36 degrees apart
  // from the top; y is centred at 7.3 rather than 7.
  for (int i = 0; i < 10; ++i) {
    const double radius = i % 2 == 0 ? 6.5 : 2.8;
    const double angle = -M_PI / 2 + i * M_PI / 5;
    star << QPointF(7 + radius * std::cos(angle), 7.3 + radius * std::sin(angle));
  }
  painter.drawPolygon(star);
  return image;
}

// A magnifier: the tune picker's search button.
QImage searchMark() {
  QImage image = blankPicture(22, 22);
  QPainter painter(&image);
  pen(painter, Qt::white, 1.8);
  painter.drawEllipse(QPointF(9.5, 9.5), 6, 6);
  painter.drawLine(QPointF(14, 14), QPointF(19, 19));
  return image;
}

// The tune picker's first-visit tip: a bubble pointing up at the tabs.
QImage tuneTip() {
  QPolygonF pointer;
  // The pointer's tip is at y = 4 and its base at y = 23, one pixel inside the bubble's top at 22,
  // so the two merge into one shape.
  pointer << QPointF(120, 4) << QPointF(108, 23) << QPointF(134, 23);
  return tipPicture({172, 105}, QRectF(2, 22, 168, 80), pointer, QColor(0, 0, 0, 190),
                    {QStringLiteral("按难度挑选歌曲"), QRectF(10, 30, 152, 30), 14, Qt::white},
                    {QStringLiteral("星越少越容易填词"), QRectF(10, 62, 152, 30), 12, kAccent});
}

}  // namespace

int main(int argc, char** argv) {
  // Font and text drawing need a QGuiApplication to exist first.
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: tunora-images OUTPUT_FOLDER\n");
    // Exit code 2 is a usage error, 1 means some picture could not be written, and 0 means every
    // picture was saved.
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  // The result is ignored; a folder that cannot be made shows up as failed saves.
  QDir().mkpath(folder);

  struct Step {
    const char* headline;
    std::array<const char*, 2> phrases;
  };
  const std::array<Step, 5> steps = {{
      {"选一首曲子", {"从熟悉的旋律开始，", "每一句都有原来的歌词做参考"}},
      {"选一位歌手", {"下载一位虚拟歌手，", "让 TA 来唱你的歌"}},
      {"写下新歌词", {"一句一句填词，", "随时试听这一句"}},
      {"配上封面", {"选一张图片，", "完整地听一遍"}},
      {"发布你的歌", {"分享给朋友，", "听听大家的弹幕"}},
  }};
  // Screen sizes in points of the phones the window can stand in for.
  const std::array<QSize, 5> screens = {{{320, 480}, {320, 568}, {375, 667}, {414, 736}, {375, 812}}};

  bool ok = true;
  for (const QSize& screen : screens) {
    for (int page = 1; page <= 5; ++page) {
      // Pages are numbered from 1, and steps from 0.
      const Step& step = steps[static_cast<std::size_t>(page - 1)];
      const QStringList phrases = {QString::fromUtf8(step.phrases[0]), QString::fromUtf8(step.phrases[1])};
      ok &= savePicture(
          introPage(screen.width(), screen.height(), page, QString::fromUtf8(step.headline), phrases), folder,
          QStringLiteral("intro-%1-%2").arg(screen.height()).arg(page));
    }
  }
  ok &= savePicture(backMark(), folder, QStringLiteral("global_nav_back"));
  ok &= savePicture(tabTriangle(), folder, QStringLiteral("global_tab_icon_triangle"));
  ok &= savePicture(placeholder(), folder, QStringLiteral("global_placeholder"));
  ok &= savePicture(listenIcon(kAccent), folder, QStringLiteral("song_icon_listen_normal"));
  ok &= savePicture(listenIcon(QColor(200, 200, 200)), folder, QStringLiteral("song_icon_listen_disabled"));
  ok &= savePicture(listenIcon(Qt::white), folder, QStringLiteral("song_icon_listen_selected"));
  ok &= savePicture(pauseIcon(Qt::white), folder, QStringLiteral("song_icon_pause_normal"));
  ok &= savePicture(headphones(12, Qt::white), folder, QStringLiteral("global_icon_listen"));
  ok &= savePicture(titleMark(), folder, QStringLiteral("global_icon_title"));
  ok &= savePicture(userMark(), folder, QStringLiteral("home_navi_icon_user"));
  ok &= savePicture(noticeMark(), folder, QStringLiteral("home_navi_icon_notice"));
  ok &= savePicture(addMark(), folder, QStringLiteral("global_footer_icon_add"));
  ok &= savePicture(starMark(), folder, QStringLiteral("global_icon_star"));
  ok &= savePicture(coverAddMark(), folder, QStringLiteral("global_icon_add"));
  ok &= savePicture(searchMark(), folder, QStringLiteral("tune_button_search"));
  ok &= savePicture(tuneTip(), folder, QStringLiteral("tune_tip"));
  ok &= savePicture(playMark(), folder, QStringLiteral("song_icon_play"));
  ok &= savePicture(bulletSendMark(), folder, QStringLiteral("song_icon_bullet_send"));
  ok &= drawSocialPictures(folder);
  ok &= drawSongPagePictures(folder);
  // The icons go to desktop/icons beside the output folder, which mkpath creates if needed.
  const QString iconFolder = QDir(folder).filePath(QStringLiteral("../desktop/icons"));
  QDir().mkpath(iconFolder);
  ok &= drawAppIcons(iconFolder);
  return ok ? 0 : 1;
}
