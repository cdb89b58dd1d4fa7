#include "listening/QVTuneHeaderView.h"

#include "listening/QVBlurredImageView.h"
#include "listening/QVBrowseStyle.h"
#include "listening/QVFillView.h"
#include "listening/QVListeningImages.h"
#include "model/QVTuneModel.h"
#include "platform/BuildSettings.h"
#include "ui/QVImageLoading.h"

#include <cmath>

using platform::ui::ImageView;

namespace {
constexpr int kStarCount = 5;
constexpr int kLeft = 32;
constexpr int kTextGap = 16;
constexpr int kLineGap = 8;
constexpr int kStarGap = 12;
constexpr int kStripHeight = 44;
const QColor kBlurShade(0, 0, 0, 115);
}  // namespace

QVTuneHeaderView::QVTuneHeaderView(QWidget* parent)
    : QVPageHeaderView(QStringLiteral("改编"), kStripHeight, parent),
      backgroundImageView_(new QVBlurredImageView(this)),
      blurEffectView_(new QVFillView(kBlurShade, 0, this)),
      coverImageView_(new ImageView(this)),
      nameLabel_(makeLabel(this, 18, Qt::white)),
      originalSingerLabel_(makeLabel(this, 14, Qt::white)),
      difficultyLabel_(makeLabel(this, 14, Qt::white)) {
  setObjectName(QStringLiteral("tuneHeaderView"));
  coverImageView_->setObjectName(QStringLiteral("coverImageView"));
  coverImageView_->setContentMode(platform::ui::ContentMode::AspectFill);
  coverImageView_->setCornerRadius(5);
  nameLabel_->setObjectName(QStringLiteral("nameLabel"));
  originalSingerLabel_->setObjectName(QStringLiteral("originalSingerLabel"));
  difficultyLabel_->setObjectName(QStringLiteral("difficultyLabel"));
  difficultyLabel_->setText(QStringLiteral("难度"));
  const QPixmap star = listeningImage(QStringLiteral("global_icon_star"));
  for (int i = 0; i < kStarCount; ++i) {
    auto* view = new ImageView(star, this);
    view->setObjectName(QStringLiteral("star%1").arg(i));
    view->sizeToFit();
    starViews_ << view;
  }
  addBottomStrip();
  setUpWithTune(nullptr);
}

double QVTuneHeaderView::heightForView() { return 2.0 * platform::BuildSettings::current().windowWidth / 3; }

void QVTuneHeaderView::setUpWithTune(const std::shared_ptr<QVTuneModel>& tune) {
  const auto cover = tune ? tune->cover : nullptr;
  backgroundImageView_->setImageWithFile(cover);
  qv_setImageWithFile(coverImageView_, cover);
  nameLabel_->setText(tune ? tune->name.value_or(QString()) : QString());
  // Cleared when the tune has none, so a header shown again never keeps
  // the singer of the tune before.
  originalSingerLabel_->setText(
      tune && tune->originalSinger ? QStringLiteral("原唱/%1").arg(*tune->originalSinger) : QString());
  const quint64 difficulty = tune ? tune->difficulty : 0;
  difficultyLabel_->setVisible(difficulty != 0);
  for (int i = 0; i < starViews_.size(); ++i)
    starViews_.at(i)->setVisible(static_cast<quint64>(i) < difficulty);
  setSongCount(tune ? tune->songCount : 0);
  layoutParts();
}

void QVTuneHeaderView::resizeEvent(QResizeEvent* event) {
  QVPageHeaderView::resizeEvent(event);
  layoutParts();
}

void QVTuneHeaderView::layoutParts() {
  backgroundImageView_->setGeometry(rect());
  blurEffectView_->setGeometry(rect());
  const double centreY = (height() + statusBarHeight()) / 2;
  coverImageView_->setGeometry(kLeft, static_cast<int>(std::lround(centreY - kCoverSize / 2.0)), kCoverSize,
                               kCoverSize);

  const QSize name = fittingSize(nameLabel_);
  const QSize singer = fittingSize(originalSingerLabel_);
  const QSize difficulty = fittingSize(difficultyLabel_);
  const int left = kLeft + kCoverSize + kTextGap;
  const double blockHeight = name.height() + kLineGap + singer.height() + kLineGap + difficulty.height();
  const int nameTop = static_cast<int>(std::lround(centreY - blockHeight / 2));
  nameLabel_->setGeometry(left, nameTop, name.width(), name.height());
  const int singerTop = nameTop + name.height() + kLineGap;
  originalSingerLabel_->setGeometry(left, singerTop, singer.width(), singer.height());
  const int difficultyTop = singerTop + singer.height() + kLineGap;
  difficultyLabel_->setGeometry(left, difficultyTop, difficulty.width(), difficulty.height());

  int starLeft = left + difficulty.width() + kStarGap;
  const double difficultyCentre = difficultyTop + difficulty.height() / 2.0;
  for (ImageView* star : starViews_) {
    star->move(starLeft, static_cast<int>(std::lround(difficultyCentre - star->height() / 2.0)));
    starLeft += star->width();
  }
  layoutBottomStrip();
}
