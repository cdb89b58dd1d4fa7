/*
 * Builds a singer row from fixed parts: a rounded avatar, name and intro labels and a bordered
 * listen button. layoutParts places them from the row's width and cuts the intro to two lines
 * again on every resize, because the width decides where the lines break. setUpWithSinger keeps
 * the singer and the full intro text, so each later cut starts from the whole text, and a click on
 * the button goes to the delegate with that stored singer.
 */
#include "creation/QVSingerTableViewCell.h"

#include "creation/QVPickerStyle.h"
#include "model/QVSingerModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextLines.h"
#include "screens/QVImageLoading.h"
#include "screens/QVImages.h"
#include "screens/QVStyle.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>

#include <algorithm>

using namespace QVPickerStyle;
using platform::ui::Button;

namespace {

constexpr int kIntroHeight = 30;
// Worked: 180 - 88 = 92, so the text width is the row width minus 180; a 375 wide row gives 195.
constexpr int kTextRightSpace = 180 - kTextLeft;  // the listen button and its gaps
constexpr QSize kSingerListenBtnSize(64, 30);
// The button's left edge is the width minus 80, so on a 375 wide row it spans 295 to 359 and
// leaves 16 at the right.
constexpr int kListenBtnRight = 80;
constexpr int kListenBtnTop = 27;
constexpr int kListenImageHeight = 18;

// `text` cut to what two lines of `label` hold, with "…" at the cut.
QString twoLines(const QLabel& label, const QString& text) {
  return platform::ui::breakLines(text, label.font(), label.width(), 2).join(QLatin1Char('\n'));
}

// The listen button with its thin rounded border.
class QVListenButton : public Button {
 public:
  using Button::Button;

 protected:
  void paintEvent(QPaintEvent* event) override {
    Button::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QVStyle::kLightGrayColor, 0.5));
    painter.setBrush(Qt::NoBrush);
    // The rect is inset by half the 0.5 pen width so the whole stroke stays inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 3, 3);
  }
};

}  // namespace

QVSingerTableViewCell::QVSingerTableViewCell(QWidget* parent)
    : ListCell(parent),
      cover_(new QVRoundedImageView(kPictureCornerRadius, this)),
      titleLabel_(makeLabel(this, kTitleFontSize, QVStyle::kDarkGrayColor, QStringLiteral("titleLabel"))),
      introLabel_(makeLabel(this, kDetailFontSize, QVStyle::kLightGrayColor, QStringLiteral("introLabel"))),
      listenBtn_(new QVListenButton(this)) {
  setAttribute(Qt::WA_TranslucentBackground);
  cover_->setObjectName(QStringLiteral("coverImageView"));
  cover_->setGeometry(kPictureLeft, kPictureTop, kPictureSize, kPictureSize);
  introLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  listenBtn_->setObjectName(QStringLiteral("listenBtn"));
  listenBtn_->setFont(QVStyle::font(kDetailFontSize));
  listenBtn_->setTitle(QStringLiteral("试听"));
  // One accent title colour in all three states keeps the text the same when the button is
  // selected.
  for (auto state : {Button::State::Normal, Button::State::Highlighted, Button::State::Selected}) {
    listenBtn_->setTitleColor(QVStyle::kAccentColor, state);
  }
  // The pictures are drawn for the lyric editor's bigger button.
  const auto listenImage = [](const char* name) {
    return QVImages::named(QString::fromLatin1(name))
        .scaledToHeight(kListenImageHeight, Qt::SmoothTransformation);
  };
  const QPixmap normal = listenImage("song_icon_listen_normal");
  listenBtn_->setImage(normal, Button::State::Normal);
  listenBtn_->setImage(normal, Button::State::Highlighted);
  listenBtn_->setImage(listenImage("song_icon_listen_selected"), Button::State::Selected);
  connect(listenBtn_, &Button::clicked, this, [this] {
    // A click does nothing without a delegate or before setUpWithSinger has given a singer.
    if (delegate_ != nullptr && singer_) delegate_->didClickListenBtn(listenBtn_, singer_);
  });
  // A starting width so the parts are placed before the table gives the real size; resizeEvent
  // places them again then.
  resize(375, kRowHeight);
  layoutParts();
}

double QVSingerTableViewCell::heightForCell() { return kRowHeight; }

platform::ui::ImageView* QVSingerTableViewCell::coverImageView() const { return cover_->imageView(); }

void QVSingerTableViewCell::setUpWithSinger(const std::shared_ptr<QVSingerModel>& singer) {
  singer_ = singer;
  // Selected only while the singer's isPlaying flag is set; a null singer clears the picture,
  // title and intro.
  listenBtn_->setSelected(singer && singer->isPlaying);
  qv_setImageWithFile(cover_->imageView(), singer ? singer->avatar : nullptr);
  titleLabel_->setText(singer ? singer->name.value_or(QString()) : QString());
  intro_ = singer ? singer->intro.value_or(QString()) : QString();
  // intro_ keeps the full text so a later layout cuts from it, not from the already shortened
  // label text.
  introLabel_->setText(twoLines(*introLabel_, intro_));
}

void QVSingerTableViewCell::resizeEvent(QResizeEvent* /*event*/) { layoutParts(); }

void QVSingerTableViewCell::layoutParts() {
  const int textWidth = width() - kTextLeft - kTextRightSpace;
  titleLabel_->setGeometry(kTextLeft, kTitleTop, textWidth, kTitleHeight);
  // Two lines of the font, which may be a little taller than 30 points.
  const int introHeight = std::max(kIntroHeight, 2 * QFontMetrics(introLabel_->font()).lineSpacing());
  introLabel_->setGeometry(kTextLeft, kSubtitleTop, textWidth, introHeight);
  // The width may have changed, so the two-line cut is done again.
  introLabel_->setText(twoLines(*introLabel_, intro_));
  listenBtn_->setGeometry(width() - kListenBtnRight, kListenBtnTop, kSingerListenBtnSize.width(),
                          kSingerListenBtnSize.height());
}
