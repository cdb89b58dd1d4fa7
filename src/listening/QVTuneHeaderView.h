#pragma once

#include "listening/QVPictureHeaderView.h"

#include <QList>

#include <memory>

class QVTuneModel;

namespace platform::ui {
class ImageView;
}

// The tune page's header: the cover blurred behind the cover itself, the
// name, "原唱/<singer>", the difficulty in stars, and the number of songs
// written to the tune ("改编").
class QVTuneHeaderView : public QVPictureHeaderView {
  Q_OBJECT
 public:
  explicit QVTuneHeaderView(QWidget* parent = nullptr);

  // `tune` may be none (not loaded yet): every part is then cleared.
  void setUpWithTune(const std::shared_ptr<QVTuneModel>& tune);

  platform::ui::ImageView* coverImageView() const { return pictureView(); }
  QLabel* nameLabel() const { return nameLabel_; }
  QLabel* originalSingerLabel() const { return originalSingerLabel_; }
  QLabel* difficultyLabel() const { return difficultyLabel_; }
  const QList<platform::ui::ImageView*>& starViews() const { return starViews_; }

 protected:
  void layoutTexts(int left, double centreY) override;

 private:
  QLabel* nameLabel_;
  QLabel* originalSingerLabel_;
  QLabel* difficultyLabel_;
  QList<platform::ui::ImageView*> starViews_;
};
