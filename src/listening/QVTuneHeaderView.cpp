/*
 * Fills and lays out the tune page's header. The constructor builds the three labels and five star
 * views once, then clears them. setUpWithTune rewrites every part from a tune, or blanks them all
 * for none, and lays the parts out again. layoutTexts stacks the three labels as one block centred
 * on the given line and puts the stars after the difficulty label.
 */
#include "listening/QVTuneHeaderView.h"

#include "model/QVTuneModel.h"
#include "platform/ui/ImageView.h"
#include "screens/QVImages.h"
#include "songgrid/QVBrowseStyle.h"

#include <cmath>

using platform::ui::ImageView;

namespace {
constexpr int kStarCount = 5;
constexpr int kTuneLineGap = 8;
constexpr int kStarGap = 12;
constexpr int kTuneStripHeight = 44;
}  // namespace

QVTuneHeaderView::QVTuneHeaderView(QWidget* parent)
    : QVPictureHeaderView(QStringLiteral("改编"), kTuneStripHeight, 5, parent),
      nameLabel_(makeLabel(this, 18, Qt::white)),
      originalSingerLabel_(makeLabel(this, 14, Qt::white)),
      difficultyLabel_(makeLabel(this, 14, Qt::white)) {
  setObjectName(QStringLiteral("tuneHeaderView"));
  coverImageView()->setObjectName(QStringLiteral("coverImageView"));
  nameLabel_->setObjectName(QStringLiteral("nameLabel"));
  originalSingerLabel_->setObjectName(QStringLiteral("originalSingerLabel"));
  difficultyLabel_->setObjectName(QStringLiteral("difficultyLabel"));
  difficultyLabel_->setText(QStringLiteral("难度"));
  // The same star as the tune list's, from the shared pictures.
  const QPixmap star = QVImages::named(QStringLiteral("global_icon_star"));
  for (int i = 0; i < kStarCount; ++i) {
    auto* view = new ImageView(star, this);
    view->setObjectName(QStringLiteral("star%1").arg(i));
    view->sizeToFit();
    starViews_ << view;
  }
  addBottomStrip();
  // Starts out as an empty header, the same as before a tune has loaded.
  setUpWithTune(nullptr);
}

void QVTuneHeaderView::setUpWithTune(const std::shared_ptr<QVTuneModel>& tune) {
  setPicture(tune ? tune->cover : nullptr);
  nameLabel_->setText(tune ? tune->name.value_or(QString()) : QString());
  // Cleared when the tune has none, so a header shown again never keeps
  // the singer of the tune before.
  originalSingerLabel_->setText(
      tune && tune->originalSinger ? QStringLiteral("原唱/%1").arg(*tune->originalSinger) : QString());
  // Star i shows only when i < difficulty. So 3 shows stars 0–2, any value of 5 or more shows all
  // five, and 0 hides the label and every star.
  const quint64 difficulty = tune ? tune->difficulty : 0;
  difficultyLabel_->setVisible(difficulty != 0);
  for (int i = 0; i < starViews_.size(); ++i)
    starViews_.at(i)->setVisible(static_cast<quint64>(i) < difficulty);
  setSongCount(tune ? tune->songCount : 0);
  layoutParts();
}

void QVTuneHeaderView::layoutTexts(int left, double centreY) {
  const QSize name = fittingSize(nameLabel_);
  const QSize singer = fittingSize(originalSingerLabel_);
  const QSize difficulty = fittingSize(difficultyLabel_);
  const double blockHeight =
      name.height() + kTuneLineGap + singer.height() + kTuneLineGap + difficulty.height();
  // The block is centred on centreY. Example: with heights 22, 17 and 17, the block is
  // 22+8+17+8+17 = 72, so a centreY of 100 puts the name's top at 64.
  const int nameTop = static_cast<int>(std::lround(centreY - blockHeight / 2));
  nameLabel_->setGeometry(left, nameTop, name.width(), name.height());
  const int singerTop = nameTop + name.height() + kTuneLineGap;
  originalSingerLabel_->setGeometry(left, singerTop, singer.width(), singer.height());
  const int difficultyTop = singerTop + singer.height() + kTuneLineGap;
  difficultyLabel_->setGeometry(left, difficultyTop, difficulty.width(), difficulty.height());

  // Stars start kStarGap past the difficulty label and sit edge to edge, each centred on that
  // label's line. Hidden stars still take their place, but the shown ones always have the lowest
  // indices, so they stay leftmost with no holes.
  int starLeft = left + difficulty.width() + kStarGap;
  const double difficultyCentre = difficultyTop + difficulty.height() / 2.0;
  for (ImageView* star : starViews_) {
    star->move(starLeft, static_cast<int>(std::lround(difficultyCentre - star->height() / 2.0)));
    starLeft += star->width();
  }
}
