/*
 * Wraps a BannerCarousel as a reusable grid header. setUpWithBanners keeps only banners with a
 * picture, in parallel lists of models and addresses, so a carousel index is also an index into
 * shownBanners_. The carousel is made on the first set-up. Its taps and scrolls are passed on
 * through liveDelegate.
 */
#include "listening/QVBannerScrollView.h"

#include "model/QVBannerModel.h"
#include "platform/BuildSettings.h"
#include "screens/QVImages.h"

#include <algorithm>

QVBannerScrollView::QVBannerScrollView(QWidget* parent) : ReusableView(parent) {
  setObjectName(QStringLiteral("bannerScrollView"));
}

double QVBannerScrollView::heightForView() {
  // For a window 375 wide this gives 250.
  return 2.0 * platform::BuildSettings::current().windowWidth / 3;
}

void QVBannerScrollView::setDelegate(QVBannerScrollViewDelegate* delegate) {
  delegate_ = delegate;
  // A delegate that is a QObject is also watched through a QPointer; delegateIsObject_ records
  // that, so once the QPointer clears, liveDelegate returns nullptr instead of a dangling pointer.
  delegateObject_ = dynamic_cast<QObject*>(delegate);
  delegateIsObject_ = delegateObject_ != nullptr;
}

QVBannerScrollViewDelegate* QVBannerScrollView::liveDelegate() const {
  const bool gone = delegateIsObject_ && delegateObject_ == nullptr;
  return gone ? nullptr : delegate_;
}

void QVBannerScrollView::setUpWithBanners(const Banners& banners) {
  // The four-iterator std::equal also compares lengths; two entries match when they are the same
  // pointer, including both null, or both are set and isEqual.
  const bool same =
      std::equal(banners.begin(), banners.end(), banners_.begin(), banners_.end(),
                 [](const auto& a, const auto& b) { return a == b || (a && b && a->isEqual(*b)); });
  // The carousel check lets the first call build it even when both lists are empty.
  if (same && carousel_) return;
  banners_ = banners;
  urlStrings_.clear();
  shownBanners_.clear();
  for (const auto& banner : banners_) {
    if (!banner || !banner->imageUrl) continue;
    urlStrings_ << *banner->imageUrl;
    shownBanners_.push_back(banner);
  }
  if (!carousel_) {
    carousel_ =
        new platform::ui::BannerCarousel(rect(), QVImages::named(QStringLiteral("global_placeholder")), this);
    carousel_->setDelegate(this);
    carousel_->show();
  }
  carousel_->setImageUrls(QStringList(urlStrings_));
}

std::shared_ptr<QVBannerModel> QVBannerScrollView::bannerAtPictureIndex(qint64 index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= shownBanners_.size()) return nullptr;
  return shownBanners_[static_cast<std::size_t>(index)];
}

void QVBannerScrollView::resizeEvent(QResizeEvent* event) {
  ReusableView::resizeEvent(event);
  if (carousel_) carousel_->setGeometry(rect());
}

void QVBannerScrollView::carouselDidSelectItemAtIndex(platform::ui::BannerCarousel& /*carousel*/, int index) {
  if (QVBannerScrollViewDelegate* delegate = liveDelegate())
    delegate->bannerScrollViewDidSelectItemAtIndex(this, index);
}

void QVBannerScrollView::carouselDidScrollToIndex(platform::ui::BannerCarousel& /*carousel*/, int index) {
  if (QVBannerScrollViewDelegate* delegate = liveDelegate())
    delegate->bannerScrollViewDidScrollToIndex(this, index);
}
