#include "listening/QVSingerHeaderView.h"

#include "listening/QVBlurredImageView.h"
#include "listening/QVFillView.h"
#include "model/QVSingerModel.h"
#include "platform/BuildSettings.h"
#include "ui/QVImageLoading.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

using platform::ui::ImageView;

namespace {
constexpr int kLeft = 32;
constexpr int kTextGap = 16;
constexpr int kRightMargin = 16;
constexpr int kLineGap = 8;
constexpr int kStripHeight = 50;
constexpr int kIntroLines = 2;
const QColor kBlurShade(0, 0, 0, 115);
}  // namespace

QVSingerHeaderView::QVSingerHeaderView(QWidget* parent)
    : QVPageHeaderView(QStringLiteral("演出"), kStripHeight, parent),
      backgroundImageView_(new QVBlurredImageView(this)),
      blurEffectView_(new QVFillView(kBlurShade, 0, this)),
      portraitImageView_(new ImageView(this)),
      nameLabel_(makeLabel(this, 18, Qt::white)),
      introLabel_(makeLabel(this, 14, Qt::white)) {
  setObjectName(QStringLiteral("singerHeaderView"));
  portraitImageView_->setObjectName(QStringLiteral("portraitImageView"));
  portraitImageView_->setContentMode(platform::ui::ContentMode::AspectFill);
  portraitImageView_->setCornerRadius(kPortraitSize / 2.0);
  nameLabel_->setObjectName(QStringLiteral("nameLabel"));
  introLabel_->setObjectName(QStringLiteral("introLabel"));
  introLabel_->setWordWrap(true);
  introLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  addBottomStrip();
  setUpWithSinger(nullptr);
}

double QVSingerHeaderView::heightForView() {
  return 2.0 * platform::BuildSettings::current().windowWidth / 3;
}

void QVSingerHeaderView::setUpWithSinger(const std::shared_ptr<QVSingerModel>& singer) {
  const auto avatar = singer ? singer->avatar : nullptr;
  backgroundImageView_->setImageWithFile(avatar);
  qv_setImageWithFile(portraitImageView_, avatar);
  nameLabel_->setText(singer ? singer->name.value_or(QString()) : QString());
  introLabel_->setText(singer ? singer->intro.value_or(QString()) : QString());
  setSongCount(singer ? singer->songCount : 0);
  layoutParts();
}

void QVSingerHeaderView::resizeEvent(QResizeEvent* event) {
  QVPageHeaderView::resizeEvent(event);
  layoutParts();
}

void QVSingerHeaderView::layoutParts() {
  backgroundImageView_->setGeometry(rect());
  blurEffectView_->setGeometry(rect());
  const double centreY = (height() + statusBarHeight()) / 2;
  portraitImageView_->setGeometry(kLeft, static_cast<int>(std::lround(centreY - kPortraitSize / 2.0)),
                                  kPortraitSize, kPortraitSize);

  const int left = kLeft + kPortraitSize + kTextGap;
  const QSize name = fittingSize(nameLabel_);
  const int introWidth = std::max(0, width() - left - kRightMargin);
  const QFontMetricsF metrics(introLabel_->font());
  const QRectF wrapped =
      metrics.boundingRect(QRectF(0, 0, introWidth, 1e6), Qt::TextWordWrap, introLabel_->text());
  // Two lines at most; the rest is cut.
  const double introHeight =
      introLabel_->text().isEmpty()
          ? 0
          : std::min(std::ceil(wrapped.height()), std::ceil(metrics.lineSpacing() * kIntroLines));
  const int nameTop = static_cast<int>(std::lround(centreY - (name.height() + introHeight + kLineGap) / 2));
  nameLabel_->setGeometry(left, nameTop, name.width(), name.height());
  introLabel_->setGeometry(left, nameTop + name.height() + kLineGap, introWidth,
                           static_cast<int>(introHeight));
  layoutBottomStrip();
}
