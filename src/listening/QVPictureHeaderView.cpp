/*
 * Lays out the picture headers. The blurred background and its shade fill the whole view, the
 * picture sits at a fixed left and size, and the subclass's texts start beside it, all centred on
 * one line below the status bar. The strip is laid out last.
 */
#include "listening/QVPictureHeaderView.h"

#include "listening/QVBlurredImageView.h"
#include "platform/BuildSettings.h"
#include "platform/ui/ImageView.h"
#include "screens/QVFillView.h"
#include "screens/QVImageLoading.h"

#include <cmath>

namespace {
constexpr int kLeft = 32;
constexpr int kTextGap = 16;
const QColor kBlurShade(0, 0, 0, 115);
}  // namespace

QVPictureHeaderView::QVPictureHeaderView(const QString& countTitle, int stripHeight,
                                         double pictureCornerRadius, QWidget* parent)
    : QVPageHeaderView(countTitle, stripHeight, parent),
      backgroundImageView_(new QVBlurredImageView(this)),
      blurEffectView_(new QVFillView(kBlurShade, 0, this)),
      pictureView_(new platform::ui::ImageView(this)) {
  pictureView_->setContentMode(platform::ui::ContentMode::AspectFill);
  pictureView_->setCornerRadius(pictureCornerRadius);
}

double QVPictureHeaderView::heightForView() {
  // With a 375 wide window the header is 250 high.
  return 2.0 * platform::BuildSettings::current().windowWidth / 3;
}

void QVPictureHeaderView::setPicture(const std::shared_ptr<QVFileModel>& file) {
  backgroundImageView_->setImageWithFile(file);
  qv_setImageWithFile(pictureView_, file);
}

void QVPictureHeaderView::resizeEvent(QResizeEvent* event) {
  QVPageHeaderView::resizeEvent(event);
  layoutParts();
}

void QVPictureHeaderView::layoutParts() {
  backgroundImageView_->setGeometry(rect());
  blurEffectView_->setGeometry(rect());
  // This is the middle of the part below the status bar. A height of 250 and a 20 high bar give
  // 135, so the picture top is 135 − 37.5, rounded to 98.
  const double centreY = (height() + statusBarHeight()) / 2;
  pictureView_->setGeometry(kLeft, static_cast<int>(std::lround(centreY - kPictureSize / 2.0)), kPictureSize,
                            kPictureSize);
  layoutTexts(kLeft + kPictureSize + kTextGap, centreY);
  layoutBottomStrip();
}
