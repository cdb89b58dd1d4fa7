/*
 * Fills and lays out the singer header. The portrait goes through the picture header, the name and
 * a description of at most two lines sit beside it, and the singer's song count goes into the
 * bottom strip.
 */
#include "listening/QVSingerHeaderView.h"

#include "model/QVSingerModel.h"
#include "platform/ui/ImageView.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kRightMargin = 16;
constexpr int kLineGap = 8;
constexpr int kStripHeight = 50;
constexpr int kIntroLines = 2;
}  // namespace

// A corner radius of half the picture size makes the portrait round.
QVSingerHeaderView::QVSingerHeaderView(QWidget* parent)
    : QVPictureHeaderView(QStringLiteral("演出"), kStripHeight, kPictureSize / 2.0, parent),
      nameLabel_(makeLabel(this, 18, Qt::white)),
      introLabel_(makeLabel(this, 14, Qt::white)) {
  setObjectName(QStringLiteral("singerHeaderView"));
  portraitImageView()->setObjectName(QStringLiteral("portraitImageView"));
  nameLabel_->setObjectName(QStringLiteral("nameLabel"));
  introLabel_->setObjectName(QStringLiteral("introLabel"));
  introLabel_->setWordWrap(true);
  introLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  addBottomStrip();
  // The header starts cleared, showing no texts and a count of "0" until a singer arrives.
  setUpWithSinger(nullptr);
}

void QVSingerHeaderView::setUpWithSinger(const std::shared_ptr<QVSingerModel>& singer) {
  setPicture(singer ? singer->avatar : nullptr);
  nameLabel_->setText(singer ? singer->name.value_or(QString()) : QString());
  introLabel_->setText(singer ? singer->intro.value_or(QString()) : QString());
  setSongCount(singer ? singer->songCount : 0);
  layoutParts();
}

void QVSingerHeaderView::layoutTexts(int left, double centreY) {
  const QSize name = fittingSize(nameLabel_);
  const int introWidth = std::max(0, width() - left - kRightMargin);
  const QFontMetricsF metrics(introLabel_->font());
  // The text is measured against a near-endless height, so every wrapped line counts before the
  // cap below.
  const QRectF wrapped =
      metrics.boundingRect(QRectF(0, 0, introWidth, 1e6), Qt::TextWordWrap, introLabel_->text());
  // Two lines at most; the rest is cut.
  const double introHeight =
      introLabel_->text().isEmpty()
          ? 0
          : std::min(std::ceil(wrapped.height()), std::ceil(metrics.lineSpacing() * kIntroLines));
  // Centres name, gap and description as one block. A 22 high name, two 17 high lines and the 8
  // gap make 64, so with centreY 135 the name starts at 103 and the description at 133. The gap
  // counts even when there is no description.
  const int nameTop = static_cast<int>(std::lround(centreY - (name.height() + introHeight + kLineGap) / 2));
  nameLabel_->setGeometry(left, nameTop, name.width(), name.height());
  introLabel_->setGeometry(left, nameTop + name.height() + kLineGap, introWidth,
                           static_cast<int>(introHeight));
}
