#pragma once

#include "platform/ui/ScrollView.h"

#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace platform::ui {

class BannerCarousel;
class ImageView;
class PageControl;

// Told of taps and page changes; both optional.
class BannerCarouselDelegate {
 public:
  virtual ~BannerCarouselDelegate() = default;
  virtual void carouselDidSelectItemAtIndex(BannerCarousel& /*carousel*/, int /*index*/) {}
  virtual void carouselDidScrollToIndex(BannerCarousel& /*carousel*/, int /*index*/) {}
};

// Pictures from addresses, one page each, side by side: swiped or turned
// every few seconds (from the last back to the first), with a row of dots
// along the bottom. Each picture shows the placeholder until it has loaded.
class BannerCarousel : public QWidget, private ScrollViewDelegate {
  Q_OBJECT
 public:
  static constexpr int kAutoScrollMilliseconds = 5000;

  explicit BannerCarousel(const QRect& frame, const QPixmap& placeholder, QWidget* parent = nullptr);
  ~BannerCarousel() override;

  // Not owned; forgotten when it is a QObject that goes away.
  void setDelegate(BannerCarouselDelegate* delegate);

  // Shows these pictures from the first on; an empty list shows the
  // placeholder alone.
  void setImageUrls(const QStringList& urls);
  const QStringList& imageUrls() const { return urls_; }

  int currentIndex() const;
  // Turns to the next page (the first after the last), animated.
  void scrollToNext();

  ScrollView* scrollView() const { return scrollView_; }
  PageControl* pageControl() const { return pageControl_; }
  QTimer& autoScrollTimer() { return timer_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutPages();
  void pageTapped(int index);
  void scrollViewDidScroll(ScrollView& scrollView) override;
  void scrollViewWillBeginDragging(ScrollView& scrollView) override;
  void scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate) override;
  BannerCarouselDelegate* liveDelegate() const;

  QPixmap placeholder_;
  ScrollView* scrollView_;
  PageControl* pageControl_;
  QStringList urls_;
  QList<QPointer<QWidget>> pages_;
  QTimer timer_;
  int shownIndex_ = 0;
  BannerCarouselDelegate* delegate_ = nullptr;
  QPointer<QObject> delegateObject_;
  bool delegateIsObject_ = false;
};

}  // namespace platform::ui
