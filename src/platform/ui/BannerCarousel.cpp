/*
 * Builds a horizontally paged scroller with one picture page per address, a row of dots over its
 * bottom edge, and a timer that turns the pages. setImageUrls replaces every page and starts again
 * from the first one. layoutPages then places the pages side by side at the carousel's width, and
 * resizeEvent runs that layout again. The scroll view calls back through the private delegate
 * methods: each scroll works out the page from the offset, and only a change of page moves the
 * dots and reaches the carousel's delegate. Dragging stops the timer until the finger lifts, and
 * the carousel's delegate is always reached through liveDelegate.
 */
#include "platform/ui/BannerCarousel.h"

#include "platform/ui/ImageLoader.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ReusableView.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

// With a carousel 200 high, the dot row's top sits at 200 - 20 - 4 = 176.
constexpr int kPageControlHeight = 20;
constexpr int kPageControlBottom = 4;

// One page: a tappable picture.
class BannerPage : public ListCell {
 public:
  BannerPage(const QPixmap& placeholder, QWidget* parent) : ListCell(parent), image_(new ImageView(this)) {
    image_->setContentMode(ContentMode::AspectFill);
    image_->setImage(placeholder);
  }
  ImageView* imageView() const { return image_; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    ListCell::resizeEvent(event);
    // The picture always covers the whole page, so each page's own geometry from layoutPages sizes
    // it.
    image_->setGeometry(rect());
  }

 private:
  ImageView* image_;
};

}  // namespace

BannerCarousel::BannerCarousel(const QRect& frame, const QPixmap& placeholder, QWidget* parent)
    : QWidget(parent),
      placeholder_(placeholder),
      scrollView_(new ScrollView(this)),
      pageControl_(new PageControl(this)) {
  setGeometry(frame);
  scrollView_->setObjectName(QStringLiteral("bannerScrollView"));
  scrollView_->setPagingEnabled(true);
  scrollView_->setAlwaysBounceHorizontal(true);
  // The scroll view calls the carousel's private delegate methods; the destructor clears this
  // again.
  scrollView_->setScrollDelegate(this);
  scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  pageControl_->setObjectName(QStringLiteral("bannerPageControl"));
  timer_.setInterval(kAutoScrollMilliseconds);
  connect(&timer_, &QTimer::timeout, this, &BannerCarousel::scrollToNext);
  setImageUrls({});
}

// The scroll view is a child and is destroyed after this body, so it must stop calling back into a
// carousel that is being torn down.
BannerCarousel::~BannerCarousel() { scrollView_->setScrollDelegate(nullptr); }

void BannerCarousel::setDelegate(BannerCarouselDelegate* delegate) {
  delegate_ = delegate;
  // When the delegate is a QObject, the QPointer turns null on its destruction, which a plain
  // pointer cannot show.
  delegateObject_ = dynamic_cast<QObject*>(delegate);
  delegateIsObject_ = delegateObject_ != nullptr;
}

BannerCarouselDelegate* BannerCarousel::liveDelegate() const {
  // A delegate that is not a QObject is returned as it is, relying on the caller to clear it
  // before it goes away.
  const bool gone = delegateIsObject_ && delegateObject_ == nullptr;
  return gone ? nullptr : delegate_;
}

void BannerCarousel::setImageUrls(const QStringList& urls) {
  urls_ = urls;
  // Pages already destroyed read as null through their QPointer, and deleting null does nothing.
  for (const auto& page : pages_) delete page.data();
  pages_.clear();
  // An empty list still builds one page, which shows only the placeholder and has no tap
  // connection.
  const int count = std::max<int>(1, static_cast<int>(urls.size()));
  for (int index = 0; index < count; ++index) {
    auto* page = new BannerPage(placeholder_, scrollView_->contentView());
    page->setObjectName(QStringLiteral("bannerPage%1").arg(index));
    if (index < urls.size()) {
      // At the carousel's size: the page's picture is laid out only once shown.
      ImageLoader::shared().setImage(page->imageView(), urls.at(index), placeholder_,
                                     ImageLoader::pixelsOf(this));
      connect(page, &ListCell::tapped, this, [this, index] { pageTapped(index); });
    }
    page->show();
    pages_ << page;
  }
  // The dots follow the real list, so an empty list gives zero dots, and they show only from two
  // pages on.
  pageControl_->setNumberOfPages(static_cast<int>(urls.size()));
  pageControl_->setVisible(urls.size() > 1);
  pageControl_->setCurrentPage(0);
  // Resetting shownIndex_ before the offset returns to 0 keeps the scroll callback from reporting
  // page 0 as a change.
  shownIndex_ = 0;
  layoutPages();
  scrollView_->setContentOffset({0, 0});
  if (urls.size() > 1) {
    timer_.start();
  } else {
    timer_.stop();
  }
}

int BannerCarousel::currentIndex() const {
  if (width() <= 0) return 0;
  // Rounding picks the page mostly in sight: with a width of 320 and an offset of 500, 500 / 320 =
  // 1.56 rounds to 2. The clamp keeps bounces past either end within 0 to count - 1.
  const int index = static_cast<int>(std::lround(scrollView_->contentOffset().x() / width()));
  return std::clamp(index, 0, std::max(0, static_cast<int>(urls_.size()) - 1));
}

void BannerCarousel::scrollToNext() {
  if (urls_.size() < 2) return;
  // The modulo wraps round: with 3 addresses, page 2 turns to page 0, animated back across.
  const int next = (currentIndex() + 1) % static_cast<int>(urls_.size());
  scrollView_->setContentOffset({static_cast<double>(next * width()), 0}, true);
}

void BannerCarousel::pageTapped(int index) {
  if (BannerCarouselDelegate* delegate = liveDelegate()) delegate->carouselDidSelectItemAtIndex(*this, index);
}

void BannerCarousel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutPages();
}

void BannerCarousel::layoutPages() {
  scrollView_->setGeometry(rect());
  const int pageWidth = width();
  for (int index = 0; index < pages_.size(); ++index) {
    if (pages_.at(index)) pages_.at(index)->setGeometry(index * pageWidth, 0, pageWidth, height());
  }
  scrollView_->setContentSize(QSizeF(static_cast<double>(pageWidth * pages_.size()), height()));
  const QSize dots = pageControl_->sizeHint();
  pageControl_->setGeometry((width() - dots.width()) / 2, height() - kPageControlHeight - kPageControlBottom,
                            dots.width(), kPageControlHeight);
  // Raising the dots keeps them above the scroll view.
  pageControl_->raise();
}

void BannerCarousel::scrollViewDidScroll(ScrollView& /*scrollView*/) {
  const int index = currentIndex();
  // Scroll callbacks come many times for each page.
  if (index == shownIndex_) return;
  shownIndex_ = index;
  pageControl_->setCurrentPage(index);
  if (BannerCarouselDelegate* delegate = liveDelegate()) delegate->carouselDidScrollToIndex(*this, index);
}

// A finger on the pictures holds the turning; it starts again afresh.
void BannerCarousel::scrollViewWillBeginDragging(ScrollView& /*scrollView*/) { timer_.stop(); }

// The timer restarts whether or not the scroll is still decelerating, but only when there is more
// than one page.
void BannerCarousel::scrollViewDidEndDragging(ScrollView& /*scrollView*/, bool /*willDecelerate*/) {
  if (urls_.size() > 1) timer_.start();
}

}  // namespace platform::ui
