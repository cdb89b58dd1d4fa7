/*
 * Lays out a tune row at fixed positions from the picker style: cover at left, the title on top, a
 * "难度" label followed by one star icon per difficulty point, and the original singer line beneath.
 * setUpWithTune rebuilds the stars on every call and moves the singer line up under the title when
 * the difficulty is 0. layoutText stretches the title and singer widths to the cell's width on
 * every resize.
 */
#include "creation/QVTuneTableViewCell.h"

#include "creation/QVPickerStyle.h"
#include "model/QVTuneModel.h"
#include "platform/ui/ImageView.h"
#include "screens/QVImageLoading.h"
#include "screens/QVImages.h"
#include "screens/QVStyle.h"

#include <QLabel>

using namespace QVPickerStyle;
using platform::ui::ImageView;

namespace {

constexpr int kDifficultyWidth = 32;
constexpr int kDetailHeight = 14;
constexpr int kStarSize = 12;
constexpr int kStarGap = 2;
constexpr int kIntroGap = 4;
constexpr int kRightMargin = 16;

}  // namespace

QVTuneTableViewCell::QVTuneTableViewCell(QWidget* parent)
    : ListCell(parent),
      cover_(new QVRoundedImageView(kPictureCornerRadius, this)),
      titleLabel_(makeLabel(this, kTitleFontSize, QVStyle::kDarkGrayColor, QStringLiteral("titleLabel"))),
      difficultyLabel_(
          makeLabel(this, kDetailFontSize, QVStyle::kLightGrayColor, QStringLiteral("difficultyLabel"))),
      introLabel_(makeLabel(this, kDetailFontSize, QVStyle::kLightGrayColor, QStringLiteral("introLabel"))) {
  setAttribute(Qt::WA_TranslucentBackground);
  cover_->setObjectName(QStringLiteral("coverImageView"));
  cover_->setGeometry(kPictureLeft, kPictureTop, kPictureSize, kPictureSize);
  difficultyLabel_->setText(QStringLiteral("难度"));
  difficultyLabel_->setGeometry(kTextLeft, kSubtitleTop, kDifficultyWidth, kDetailHeight);
  // A starting width until the table sizes the cell; each later resize runs layoutText again.
  resize(375, kRowHeight);
  layoutText();
}

double QVTuneTableViewCell::heightForCell() { return kRowHeight; }

platform::ui::ImageView* QVTuneTableViewCell::coverImageView() const { return cover_->imageView(); }

void QVTuneTableViewCell::setUpWithTune(const std::shared_ptr<QVTuneModel>& tune) {
  qv_setImageWithFile(cover_->imageView(), tune ? tune->cover : nullptr);
  titleLabel_->setText(tune ? tune->name.value_or(QString()) : QString());

  // A reused cell still holds the previous tune's stars, so they are deleted before new ones are
  // made.
  qDeleteAll(starIcons_);
  starIcons_.clear();
  const quint64 difficulty = tune ? tune->difficulty : 0;
  // Difficulty 0 (or no tune) hides the label and makes no stars.
  difficultyLabel_->setHidden(difficulty == 0);
  const int starsLeft = difficultyLabel_->x() + difficultyLabel_->width();
  for (quint64 star = 0; star < difficulty; ++star) {
    auto* icon = new ImageView(QVImages::named(QStringLiteral("global_icon_star")), this);
    icon->setObjectName(QStringLiteral("starIcon"));
    icon->setContentMode(platform::ui::ContentMode::AspectFit);
    // Star n sits at starsLeft + n * 14; with the label 32 wide, the third star (n = 2) starts 60
    // points right of the label's left edge.
    icon->setGeometry(starsLeft + static_cast<int>(star) * (kStarSize + kStarGap), difficultyLabel_->y(),
                      kStarSize, kStarSize);
    icon->show();
    starIcons_ << icon;
  }

  const auto singer = tune ? tune->originalSinger : std::nullopt;
  introLabel_->setText(singer ? QStringLiteral("原唱/%1").arg(*singer) : QString());
  // With no stars the singer line moves up under the title instead of under the difficulty row.
  const QWidget* above = difficulty == 0 ? static_cast<QWidget*>(titleLabel_) : difficultyLabel_;
  introLabel_->move(kTextLeft, above->y() + above->height() + kIntroGap);
}

void QVTuneTableViewCell::resizeEvent(QResizeEvent* /*event*/) { layoutText(); }

void QVTuneTableViewCell::layoutText() {
  // The text runs from kTextLeft to 16 points short of the right edge; e.g. a 375-wide cell gives
  // 359 - kTextLeft.
  const int textWidth = width() - kTextLeft - kRightMargin;
  titleLabel_->setGeometry(kTextLeft, kTitleTop, textWidth, kTitleHeight);
  introLabel_->resize(textWidth, kDetailHeight);
}
