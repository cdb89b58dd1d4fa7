/*
 * Builds and lays out the shaded strip at the bottom of a header, with a count and its word
 * centred inside it, for the header subclasses. A subclass makes its own parts, then calls
 * addBottomStrip. When laying out, it places its own parts first and calls layoutBottomStrip last.
 */
#include "listening/QVPageHeaderView.h"

#include "platform/StatusBar.h"
#include "platform/ui/Metrics.h"
#include "screens/QVFillView.h"
#include "screens/QVStyle.h"
#include "songgrid/QVBrowseStyle.h"

#include <QFontMetricsF>

#include <cmath>

namespace {
constexpr int kPairGap = 8;
}  // namespace

QSize QVPageHeaderView::fittingSize(const QLabel* label) {
  const QFontMetricsF metrics(label->font());
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(label->text()))),
          static_cast<int>(std::ceil(metrics.height()))};
}

QVPageHeaderView::QVPageHeaderView(const QString& countTitle, int stripHeight, QWidget* parent)
    : ReusableView(parent), countTitle_(countTitle), stripHeight_(stripHeight) {
  setAttribute(Qt::WA_TranslucentBackground);
}

double QVPageHeaderView::statusBarHeight() {
  // A hidden status bar counts as zero height.
  return platform::StatusBar::isHidden() ? 0 : platform::ui::kStatusBarHeight;
}

void QVPageHeaderView::addBottomStrip() {
  // The strip is made after the subclass's parts, so it and its labels stack above them.
  bottomCoverView_ = new QVFillView(QVBrowseStyle::kShadeColor, 0, this);
  bottomCoverView_->setObjectName(QStringLiteral("bottomCoverView"));
  songCountLabel_ = makeLabel(this, 14, Qt::white);
  songCountLabel_->setObjectName(QStringLiteral("songCountLabel"));
  songCountTitleLabel_ = makeLabel(this, 14, QVBrowseStyle::kLightGrayText);
  songCountTitleLabel_->setObjectName(QStringLiteral("songCountTitleLabel"));
  songCountTitleLabel_->setText(countTitle_);
  // The count shows "0" until the page's object supplies one.
  setSongCount(0);
}

void QVPageHeaderView::setSongCount(quint64 count) { songCountLabel_->setText(QString::number(count)); }

void QVPageHeaderView::layoutBottomStrip() {
  const int stripTop = height() - stripHeight_;
  bottomCoverView_->setGeometry(0, stripTop, width(), stripHeight_);
  const QSize count = fittingSize(songCountLabel_);
  const QSize title = fittingSize(songCountTitleLabel_);
  // Centres count, gap and word as one row. With a 375 wide header, a count 16 wide and a word 28
  // wide, the pair starts at (375 − 16 − 28 − 8) / 2 = 161, with integer division dropping any
  // half.
  const int left = (width() - count.width() - title.width() - kPairGap) / 2;
  const double centreY = stripTop + stripHeight_ / 2.0;
  songCountLabel_->setGeometry(left, static_cast<int>(std::lround(centreY - count.height() / 2.0)),
                               count.width(), count.height());
  songCountTitleLabel_->setGeometry(left + count.width() + kPairGap,
                                    static_cast<int>(std::lround(centreY - title.height() / 2.0)),
                                    title.width(), title.height());
}
