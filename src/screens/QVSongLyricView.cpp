/*
 * Keeps one label pinned near the bottom of the view. For each time it is fed, it finds the first
 * lyric line whose span holds that time, and it sets and measures the label text only when that
 * line changes. Both public update methods share one path and differ only in which text of the
 * line they show.
 */
#include "screens/QVSongLyricView.h"

#include "screens/QVStyle.h"

#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QLabel>

#include <cmath>

namespace {

// Spans are half-open, so back-to-back lines never both match; with lines [0,4) and [4,8), a time
// of 4.0 picks the second.
bool contains(const QVLyricModel& line, double seconds) {
  return line.startTime <= seconds && seconds < line.endTime;
}

}  // namespace

QVSongLyricView::QVSongLyricView(const QRect& frame, QWidget* parent)
    : QWidget(parent), lyricLabel_(new QLabel(this)) {
  setGeometry(frame);
  // The label stays at height 0 until show measures its first text.
  lyricLabel_->setGeometry(kSideMargin, 0, frame.width() - 2 * kSideMargin, 0);
  lyricLabel_->setWordWrap(true);
  lyricLabel_->setAlignment(Qt::AlignCenter);
  lyricLabel_->setFont(QVStyle::font(kFontSize));
  QVStyle::setTextColor(lyricLabel_, Qt::white);
  auto* shadow = new QGraphicsDropShadowEffect(lyricLabel_);
  shadow->setColor(Qt::darkGray);
  shadow->setOffset(1, 1);
  shadow->setBlurRadius(0);
  lyricLabel_->setGraphicsEffect(shadow);
}

void QVSongLyricView::setUpWithLyrics(std::vector<std::shared_ptr<QVLyricModel>> lyrics) {
  lyrics_ = std::move(lyrics);
}

void QVSongLyricView::updateLyricWithTimepoint(double seconds) { update(seconds, Words::Tune); }

void QVSongLyricView::updateDraftLyricWithTimepoint(double seconds) { update(seconds, Words::Draft); }

void QVSongLyricView::update(double seconds, Words words) {
  // Called ten times a second: while the time stays in the selected line
  // there is nothing to do.
  if (selectedLyric_ && contains(*selectedLyric_, seconds)) return;

  std::shared_ptr<QVLyricModel> found;
  // Linear scan in list order: null entries are skipped, and where spans overlap the earlier line
  // wins.
  for (const auto& line : lyrics_) {
    if (line && contains(*line, seconds)) {
      found = line;
      break;
    }
  }
  // A time between or outside all lines clears both the selection and the text.
  if (!found) {
    selectedLyric_.reset();
    lyricLabel_->setText(QString());
    return;
  }
  // A different object equal to the selected line keeps the shown text and skips re-measuring.
  if (selectedLyric_ && found->isEqual(*selectedLyric_)) return;

  selectedLyric_ = found;
  const std::optional<QString>& text = words == Words::Tune ? found->lyric : found->draft;
  show(text.value_or(QString()));
}

void QVSongLyricView::show(const QString& text) {
  lyricLabel_->setText(text);
  // The label is sized to the wrapped text with its bottom kBottomMargin above the view's bottom,
  // so longer lines grow upward.
  const int width = this->width() - 2 * kSideMargin;
  const QRectF bounds =
      QFontMetricsF(lyricLabel_->font())
          .boundingRect(QRectF(0, 0, width, 1e9), Qt::AlignHCenter | Qt::TextWordWrap, text);
  // Rounded up so the last wrapped row is not clipped.
  const int height = static_cast<int>(std::ceil(bounds.height()));
  lyricLabel_->setGeometry(kSideMargin, this->height() - kBottomMargin - height, width, height);
}
