#pragma once

#include "listening/QVPageHeaderView.h"

#include <memory>

class QVBlurredImageView;
class QVFillView;
class QVSingerModel;

namespace platform::ui {
class ImageView;
}

// The singer page's header: the portrait blurred behind a round portrait,
// the name, a two-line description and the number of songs sung ("演出").
class QVSingerHeaderView : public QVPageHeaderView {
  Q_OBJECT
 public:
  static constexpr int kPortraitSize = 75;

  explicit QVSingerHeaderView(QWidget* parent = nullptr);

  // Two thirds of the screen width.
  static double heightForView();

  // `singer` may be none (not loaded yet): every part is then cleared.
  void setUpWithSinger(const std::shared_ptr<QVSingerModel>& singer);

  QVBlurredImageView* backgroundImageView() const { return backgroundImageView_; }
  platform::ui::ImageView* portraitImageView() const { return portraitImageView_; }
  QLabel* nameLabel() const { return nameLabel_; }
  QLabel* introLabel() const { return introLabel_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutParts();

  QVBlurredImageView* backgroundImageView_;
  QVFillView* blurEffectView_;
  platform::ui::ImageView* portraitImageView_;
  QLabel* nameLabel_;
  QLabel* introLabel_;
};
