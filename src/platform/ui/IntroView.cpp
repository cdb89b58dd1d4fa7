/*
 * A sideways-paged intro: one ImageView per page in a paging ScrollView, a page control over the
 * bottom, and each picture asked of pictureForPage_ the first time its page shows. As its own
 * scroll delegate, the view loads visible pages, moves the page control and fades out past the
 * last page on every scroll. Once scrolling rests at or past the empty trailing page,
 * finishIfPastTheEnd hides it and emits finished, once. Keys and the wheel go through turnPages.
 */
#include "platform/ui/IntroView.h"

#include "platform/ui/Animation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ViewAlpha.h"

#include <QKeyEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {
constexpr int kPageControlHeight = 20;
}  // namespace

IntroView::IntroView(int pageCount, PictureSource pictureForPage, QWidget* parent)
    : QWidget(parent),
      pictureForPage_(std::move(pictureForPage)),
      loaded_(static_cast<std::size_t>(std::max(0, pageCount)), false),
      scrollView_(new ScrollView(this)),
      pageControl_(new PageControl(this)) {
  setObjectName("introView");
  scrollView_->setPagingEnabled(true);
  scrollView_->setBounces(false);
  scrollView_->setScrollDelegate(this);
  for (int index = 0; index < pageCount; ++index) {
    auto* page = new ImageView(scrollView_->contentView());
    page->setObjectName(QString("introPage%1").arg(index + 1));
    page->setContentMode(ContentMode::AspectFill);
    pages_.push_back(page);
  }
  pageControl_->setNumberOfPages(pageCount);
  // The intro holds the focus so arrow keys reach keyPressEvent, and it filters the viewport's
  // wheel events before the scroll view can scroll by them.
  setFocusPolicy(Qt::StrongFocus);
  scrollView_->setFocusPolicy(Qt::NoFocus);
  scrollView_->viewport()->installEventFilter(this);
  resize(375, 667);
}

void IntroView::resizeEvent(QResizeEvent*) { layoutPages(); }

void IntroView::layoutPages() {
  scrollView_->setGeometry(rect());
  const int pageWidth = width();
  for (std::size_t index = 0; index < pages_.size(); ++index) {
    pages_[index]->setGeometry(static_cast<int>(index) * pageWidth, 0, pageWidth, height());
  }
  // One empty page after the last: swiping onto it closes the intro.
  scrollView_->setContentSize(QSizeF((pageCount() + 1) * pageWidth, height()));
  pageControl_->setGeometry(0, height() - pageControlY_, width(), kPageControlHeight);
  loadPagesInView();
}

void IntroView::loadPagesInView() {
  const int pageWidth = width();
  if (pageWidth <= 0) return;
  // Pages that show by at least a point; a rounding error at a page edge
  // does not count.
  const double left = scrollView_->contentOffset().x();
  // Example at width 375: offset 374.6 gives first = floor(375.6 / 375) = 1 and last = floor(748.6
  // / 375) = 1, so page 0, showing by 0.4 point, is not loaded; last is capped at the last real
  // page, so the empty page loads nothing.
  const int first = std::max(0, static_cast<int>(std::floor((left + 1) / pageWidth)));
  const int last =
      std::min(pageCount() - 1, static_cast<int>(std::floor((left + pageWidth - 1) / pageWidth)));
  for (int page = first; page <= last; ++page) {
    if (loaded_[static_cast<std::size_t>(page)]) continue;
    // Flagged before asking, and it stays flagged with no source or a null picture, so each page
    // is asked once.
    loaded_[static_cast<std::size_t>(page)] = true;
    if (pictureForPage_) pages_[static_cast<std::size_t>(page)]->setImage(pictureForPage_(page));
  }
}

void IntroView::setPageControlY(int distance) {
  pageControlY_ = distance;
  layoutPages();
}

int IntroView::currentPage() const {
  if (width() <= 0) return 0;
  // Rounds to the nearest page: offset 200 at width 375 is 0.53, page 1; the clamp reports the
  // last real page while on the empty one.
  const int page = static_cast<int>(std::lround(scrollView_->contentOffset().x() / width()));
  return std::clamp(page, 0, std::max(0, pageCount() - 1));
}

void IntroView::scrollToPage(int page, bool animated) {
  // The clamp allows pageCount, the empty page, so scrolling there closes the intro; an animated
  // scroll is checked when scrollViewDidEndScrollingAnimation arrives.
  scrollView_->setContentOffset(QPointF(std::clamp(page, 0, pageCount()) * width(), 0), animated);
  if (!animated) finishIfPastTheEnd();
}

void IntroView::showIn(QWidget* parent, int milliseconds) {
  setParent(parent);
  setGeometry(parent->rect());
  show();
  raise();
  setFocus();
  if (milliseconds <= 0) {
    setOpacity(1.0);
    return;
  }
  Animation::start(this, milliseconds, 0.0, 1.0, [this](double value) { setOpacity(value); }, {});
}

void IntroView::setOpacity(double opacity) { setViewAlpha(this, opacity); }

void IntroView::scrollViewDidScroll(ScrollView& scrollView) {
  loadPagesInView();
  pageControl_->setCurrentPage(currentPage());
  const double lastPage = (pageCount() - 1.0) * width();
  // Example with three pages at width 375: lastPage is 750, offset 900 gives past 150 and opacity
  // 0.6, and offset 1125 gives 0.
  const double past = scrollView.contentOffset().x() - lastPage;
  setOpacity(past > 0 && width() > 0 ? 1.0 - past / width() : 1.0);
}

void IntroView::scrollViewWillBeginDragging(ScrollView&) { turningTo_.reset(); }

void IntroView::scrollViewDidEndDecelerating(ScrollView&) { finishIfPastTheEnd(); }

void IntroView::scrollViewDidEndScrollingAnimation(ScrollView&) {
  turningTo_.reset();
  finishIfPastTheEnd();
}

void IntroView::turnPages(int step) {
  if (finished_) return;
  // During an animated turn this counts from its target: two quick Right presses from page 0 go to
  // 1, then 2.
  const int from = turningTo_.value_or(currentPage());
  // to may reach pageCount, the empty page; Left on page 0 gives to == from and does nothing.
  const int to = std::clamp(from + step, 0, pageCount());
  if (to == from) return;
  turningTo_ = to;
  scrollToPage(to, true);
}

void IntroView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
      turnPages(1);
      return;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_PageUp:
      turnPages(-1);
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

// The wheel turns pages instead of scrolling freely: one notch (or as much
// travel on a touchpad) per page, down or right for the next.
bool IntroView::eventFilter(QObject* watched, QEvent* event) {
  if (watched != scrollView_->viewport() || event->type() != QEvent::Wheel) {
    return QWidget::eventFilter(watched, event);
  }
  constexpr int kNotch = 120;
  const QPoint angle = static_cast<QWheelEvent*>(event)->angleDelta();
  // The larger axis wins. Example: touchpad deltas of -40, -40 and -50 add to -130, which turns
  // one page forward and keeps -10 for later.
  wheelTurn_ += std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y();
  while (std::abs(wheelTurn_) >= kNotch) {
    const int step = wheelTurn_ < 0 ? 1 : -1;
    wheelTurn_ += step * kNotch;
    turnPages(step);
  }
  event->accept();
  return true;
}

void IntroView::finishIfPastTheEnd() {
  if (finished_ || width() <= 0) return;
  if (scrollView_->contentOffset().x() < pageCount() * width()) return;
  finished_ = true;
  hide();
  emit finished();
}

}  // namespace platform::ui
