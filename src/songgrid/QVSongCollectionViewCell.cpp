/*
 * Draws one song-grid item: a square cover image, a play-count tag laid on the cover, and two text
 * lines beneath it. The constructor builds the widget tree and sizes the cell from the window
 * width. layoutParts places the parts by the current width and runs again on each resize.
 * setUpWithSong and setUpWithDraft fill every part from a model and also accept null, and
 * showPlayCount sizes the tag to its text.
 */
#include "songgrid/QVSongCollectionViewCell.h"

#include "making/QVDraftHelper.h"
#include "making/QVDraftModel.h"
#include "model/QVSongModel.h"
#include "platform/BuildSettings.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/ImageView.h"
#include "screens/QVFillView.h"
#include "screens/QVImageLoading.h"
#include "screens/QVImages.h"
#include "screens/QVStyle.h"
#include "songgrid/QVBrowseStyle.h"

#include <QFontMetricsF>
#include <QLabel>

#include <cmath>

using platform::ui::ContentMode;
using platform::ui::ImageView;

namespace {

// This is the height under the cover for the two text lines; the info line ends at 28 + 16 = 44.
constexpr double kTextHeight = 50;
constexpr int kTagHeight = 22;
constexpr int kTagInset = 8;
constexpr int kTagBottomGap = 30;  // the tag's top above the cover's bottom
constexpr int kIconLeft = 4;
constexpr int kIconWidth = 18;
constexpr int kTagRightPadding = 4;
constexpr int kLineHeight = 16;
constexpr int kTextLeft = 4;
constexpr int kTitleGap = 8;
constexpr int kInfoGap = 28;
const QColor kTagColor(0x1A, 0x1B, 0x1F, 102);

}  // namespace

// Parents own the children: the tag sits inside the cover, and the icon and count label sit inside
// the tag, so they move with it.
QVSongCollectionViewCell::QVSongCollectionViewCell(QWidget* parent)
    : ListCell(parent),
      coverImageView_(new ImageView(this)),
      playCountView_(new QVFillView(kTagColor, 5, coverImageView_)),
      playCountIcon_(new ImageView(QVImages::named(QStringLiteral("global_icon_listen")), playCountView_)),
      playCountLabel_(QVBrowseStyle::makeLabel(playCountView_, 12, Qt::white)),
      titleLabel_(QVBrowseStyle::makeLabel(this, 14, QVBrowseStyle::kDarkGrayText)),
      infoLabel_(QVBrowseStyle::makeLabel(this, 14, QVBrowseStyle::kLightGrayText)) {
  setAttribute(Qt::WA_TranslucentBackground);
  coverImageView_->setObjectName(QStringLiteral("coverImageView"));
  coverImageView_->setContentMode(ContentMode::AspectFill);
  playCountView_->setObjectName(QStringLiteral("playCountView"));
  playCountIcon_->setContentMode(ContentMode::AspectFit);
  playCountIcon_->setGeometry(kIconLeft, 0, kIconWidth, kTagHeight);
  playCountLabel_->setObjectName(QStringLiteral("playCountLabel"));
  titleLabel_->setObjectName(QStringLiteral("titleLabel"));
  infoLabel_->setObjectName(QStringLiteral("infoLabel"));
  const QSizeF size = sizeForCell();
  // Qt holds a hidden widget's resize event until the widget is shown, so the parts are placed
  // directly here as well.
  resize(static_cast<int>(size.width()), static_cast<int>(size.height()));
  layoutParts();
}

QSizeF QVSongCollectionViewCell::sizeForCell() {
  return sizeForCell(platform::BuildSettings::current().windowWidth);
}

QSizeF QVSongCollectionViewCell::sizeForCell(double screenWidth) {
  // The spacing counts three gaps across the width: left inset, column gap and right inset. For
  // example, at 375 wide, floor((375 − 36) / 2) = 169, giving a 169 × 219 cell.
  const double width = std::floor((screenWidth - 3 * QVBrowseStyle::kGridSpacing) / 2);
  return {width, width + kTextHeight};
}

void QVSongCollectionViewCell::setUpWithSong(const std::shared_ptr<QVSongModel>& song) {
  // A null song shows zero plays (tag hidden), no cover file, an empty title and the bare tune
  // prefix.
  showPlayCount(song ? song->playCount : 0);
  qv_setImageWithFile(coverImageView_, song ? song->cover : nullptr);
  titleLabel_->setText(song ? song->name.value_or(QString()) : QString());
  setInfo(song && song->tune ? song->tune->name.value_or(QString()) : QString());
}

void QVSongCollectionViewCell::setUpWithDraft(const std::shared_ptr<QVDraftModel>& draft) {
  showPlayCount(0);
  // A cell that showed a song may still be waiting for its cover.
  platform::ui::ImageLoader::shared().cancel(coverImageView_);
  const QImage cover = draft ? QVDraftHelper::shared().imageForDraft(*draft) : QImage();
  coverImageView_->setImage(cover.isNull() ? QVImages::named(QStringLiteral("global_placeholder"))
                                           : QPixmap::fromImage(cover));
  const QString name = draft ? draft->name.value_or(QString()) : QString();
  titleLabel_->setText(name.isEmpty() ? QStringLiteral("暂无标题") : name);
  setInfo(draft && draft->tune ? draft->tune->name.value_or(QString()) : QString());
}

void QVSongCollectionViewCell::showPlayCount(quint64 playCount) {
  // Zero hides the tag, but its text and size are still set.
  playCountView_->setVisible(playCount != 0);
  const QString text = QString::number(playCount);
  playCountLabel_->setText(text);
  const int textWidth =
      static_cast<int>(std::ceil(QFontMetricsF(playCountLabel_->font()).horizontalAdvance(text)));
  const int labelLeft = kIconLeft + kIconWidth;
  playCountLabel_->setGeometry(labelLeft, 0, textWidth, kTagHeight);
  const int side = width();
  // The tag is 4 + 18 + text + 4 wide, for example 46 for 20 points of text. Its top sits 30 above
  // the cover's bottom, so its 22-point height ends 8 above it. It reads the current width, so the
  // cell must already be sized.
  playCountView_->setGeometry(kTagInset, side - kTagBottomGap, labelLeft + textWidth + kTagRightPadding,
                              kTagHeight);
}

void QVSongCollectionViewCell::setInfo(const QString& tuneName) {
  // An empty tune name still shows the prefix, with nothing after the slash.
  infoLabel_->setText(QStringLiteral("原曲/%1").arg(tuneName));
}

void QVSongCollectionViewCell::resizeEvent(QResizeEvent* event) {
  ListCell::resizeEvent(event);
  layoutParts();
}

void QVSongCollectionViewCell::layoutParts() {
  const int side = width();
  coverImageView_->setGeometry(0, 0, side, side);
  // The tag is only moved here; its width belongs to showPlayCount.
  playCountView_->move(kTagInset, side - kTagBottomGap);
  titleLabel_->setGeometry(kTextLeft, side + kTitleGap, side - 2 * kTextLeft, kLineHeight);
  infoLabel_->setGeometry(kTextLeft, side + kInfoGap, side - 2 * kTextLeft, kLineHeight);
}
