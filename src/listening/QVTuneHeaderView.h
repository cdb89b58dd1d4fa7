#pragma once

#include "listening/QVPageHeaderView.h"

#include <QList>

#include <memory>

class QVBlurredImageView;
class QVFillView;
class QVTuneModel;

namespace platform::ui {
class ImageView;
}

// The tune page's header: the cover blurred behind the cover itself, the
// name, "原唱/<singer>", the difficulty in stars, and the number of songs
// written to the tune ("改编").
class QVTuneHeaderView : public QVPageHeaderView {
  Q_OBJECT
 public:
  static constexpr int kCoverSize = 75;

  explicit QVTuneHeaderView(QWidget* parent = nullptr);

  // Two thirds of the screen width.
  static double heightForView();

  // `tune` may be none (not loaded yet): every part is then cleared.
  void setUpWithTune(const std::shared_ptr<QVTuneModel>& tune);

  QVBlurredImageView* backgroundImageView() const { return backgroundImageView_; }
  QVFillView* blurEffectView() const { return blurEffectView_; }
  platform::ui::ImageView* coverImageView() const { return coverImageView_; }
  QLabel* nameLabel() const { return nameLabel_; }
  QLabel* originalSingerLabel() const { return originalSingerLabel_; }
  QLabel* difficultyLabel() const { return difficultyLabel_; }
  const QList<platform::ui::ImageView*>& starViews() const { return starViews_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutParts();

  QVBlurredImageView* backgroundImageView_;
  QVFillView* blurEffectView_;
  platform::ui::ImageView* coverImageView_;
  QLabel* nameLabel_;
  QLabel* originalSingerLabel_;
  QLabel* difficultyLabel_;
  QList<platform::ui::ImageView*> starViews_;
};
