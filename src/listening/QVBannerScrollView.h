#pragma once

#include "platform/ui/BannerCarousel.h"
#include "platform/ui/ReusableView.h"

#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

class QVBannerModel;
class QVBannerScrollView;

class QVBannerScrollViewDelegate {
 public:
  virtual ~QVBannerScrollViewDelegate() = default;
  // `index` counts the shown pictures (banners without a picture are not shown).
  virtual void bannerScrollViewDidSelectItemAtIndex(QVBannerScrollView* /*view*/, qint64 /*index*/) {}
  virtual void bannerScrollViewDidScrollToIndex(QVBannerScrollView* /*view*/, qint64 /*index*/) {}
};

// The home page's banner carousel, as the header of its grid.
class QVBannerScrollView : public platform::ui::ReusableView, private platform::ui::BannerCarouselDelegate {
  Q_OBJECT
 public:
  using Banners = std::vector<std::shared_ptr<QVBannerModel>>;

  explicit QVBannerScrollView(QWidget* parent = nullptr);

  // Two thirds of the screen width.
  static double heightForView();

  // Shows the banners that have a picture, in order. The same banners again
  // (equal one by one) leave the carousel as it is.
  void setUpWithBanners(const Banners& banners);
  const Banners& banners() const { return banners_; }
  const QStringList& urlStrings() const { return urlStrings_; }
  // The banner behind shown picture `index`, or nullptr.
  std::shared_ptr<QVBannerModel> bannerAtPictureIndex(qint64 index) const;

  platform::ui::BannerCarousel* carousel() const { return carousel_; }

  // Not owned; forgotten when it is a QObject that goes away.
  void setDelegate(QVBannerScrollViewDelegate* delegate);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void carouselDidSelectItemAtIndex(platform::ui::BannerCarousel& carousel, int index) override;
  void carouselDidScrollToIndex(platform::ui::BannerCarousel& carousel, int index) override;
  QVBannerScrollViewDelegate* liveDelegate() const;

  Banners banners_;
  Banners shownBanners_;
  QStringList urlStrings_;
  QPointer<platform::ui::BannerCarousel> carousel_;
  QVBannerScrollViewDelegate* delegate_ = nullptr;
  QPointer<QObject> delegateObject_;
  bool delegateIsObject_ = false;
};
