#pragma once

#include "listening/QVPageHeaderView.h"

#include <memory>

class QVBlurredImageView;
class QVFileModel;

namespace platform::ui {
class ImageView;
}

// The tune and singer headers: the page's picture blurred and shaded over the
// whole header, the picture itself at the left, centred on the part below
// the status bar, and the page's texts beside it.
class QVPictureHeaderView : public QVPageHeaderView {
  Q_OBJECT
 public:
  static constexpr int kPictureSize = 75;

  // Two thirds of the screen width.
  static double heightForView();

  QVBlurredImageView* backgroundImageView() const { return backgroundImageView_; }
  QVFillView* blurEffectView() const { return blurEffectView_; }

 protected:
  QVPictureHeaderView(const QString& countTitle, int stripHeight, double pictureCornerRadius,
                      QWidget* parent);

  platform::ui::ImageView* pictureView() const { return pictureView_; }
  // Shows `file` (none clears) blurred behind and as the picture.
  void setPicture(const std::shared_ptr<QVFileModel>& file);
  // Places the texts: `left` is their left edge, `centreY` the picture's
  // vertical centre.
  virtual void layoutTexts(int left, double centreY) = 0;
  void layoutParts();
  void resizeEvent(QResizeEvent* event) override;

 private:
  QVBlurredImageView* backgroundImageView_;
  QVFillView* blurEffectView_;
  platform::ui::ImageView* pictureView_;
};
