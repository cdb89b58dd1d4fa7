/*
 * A single-row header over the lyric editor: on the left the singer's name with a tappable switch
 * link, on the right how many lines are done. setUpWithProgress rebuilds and lays out both labels,
 * the count first, because the title's width depends on where the count starts.
 */
#include "creation/QVLyricEditProgressView.h"

#include "platform/Dispatch.h"
#include "platform/ui/AttributedLabel.h"
#include "screens/QVStyle.h"

#include <QPointer>

#include <cmath>

using platform::ui::AttributedLabel;
using platform::ui::TextRange;

namespace {

constexpr int kProgressSideMargin = 16;
constexpr int kLabelGap = 24;
constexpr int kProgressFontSize = 14;

AttributedLabel* makeLabel(QWidget* parent) {
  auto* label = new AttributedLabel(parent);
  label->setFont(QVStyle::font(kProgressFontSize));
  label->setTextColor(QVStyle::kLightGrayColor);
  return label;
}

}  // namespace

QVLyricEditProgressView::QVLyricEditProgressView(const QRect& frame, QWidget* parent)
    : QWidget(parent), titleLabel_(makeLabel(this)), progressLabel_(makeLabel(this)) {
  setGeometry(frame);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QVStyle::kScreenBackgroundColor);
  setPalette(palette);
  setAutoFillBackground(true);
  progressLabel_->setAlignment(Qt::AlignRight);
  titleLabel_->move(kProgressSideMargin, 0);
}

void QVLyricEditProgressView::setUpWithProgress(unsigned long progress, unsigned long totalCount,
                                                const QString& title) {
  const QString count = QString::number(progress);
  progressLabel_->setText(QStringLiteral("已完成 %1/%2").arg(count).arg(totalCount));
  // Only the done count is accented; it starts after the four-character prefix, so for 3/12 the
  // range is {4, 1}.
  progressLabel_->setTextColor(QVStyle::kAccentColor, TextRange{4, static_cast<int>(count.size())});
  const int progressWidth =
      static_cast<int>(std::ceil(progressLabel_->sizeThatFits(QWIDGETSIZE_MAX).width()));
  progressLabel_->setGeometry(width() - progressWidth - kProgressSideMargin, 0, progressWidth, kHeight);

  const QString text = QStringLiteral("歌手/%1  切换").arg(title);
  titleLabel_->setText(text);
  QPointer<QVLyricEditProgressView> self(this);
  // The link covers the last two characters, the switch word; the QPointer lets the callback skip
  // a view that has already been destroyed.
  titleLabel_->addLink(
      TextRange{static_cast<int>(text.size()) - 2, 2}, QVStyle::kAccentColor,
      [self] {
        platform::onMainThreadWhileAlive(self, [](QVLyricEditProgressView& view) {
          if (view.delegate_ != nullptr) view.delegate_->changeSinger();
        });
      },
      Qt::transparent);
  // The title stops kLabelGap short of the count label, so a long singer name cannot run under it.
  titleLabel_->setGeometry(kProgressSideMargin, 0, progressLabel_->x() - kLabelGap, kHeight);
}
