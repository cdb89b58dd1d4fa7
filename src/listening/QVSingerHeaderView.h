#pragma once

#include "listening/QVPictureHeaderView.h"

#include <memory>

class QVSingerModel;

namespace platform::ui {
class ImageView;
}

// The singer page's header: the portrait blurred behind a round portrait,
// the name, a two-line description and the number of songs sung ("演出").
class QVSingerHeaderView : public QVPictureHeaderView {
  Q_OBJECT
 public:
  explicit QVSingerHeaderView(QWidget* parent = nullptr);

  // `singer` may be none (not loaded yet): every part is then cleared.
  void setUpWithSinger(const std::shared_ptr<QVSingerModel>& singer);

  platform::ui::ImageView* portraitImageView() const { return pictureView(); }
  QLabel* nameLabel() const { return nameLabel_; }
  QLabel* introLabel() const { return introLabel_; }

 protected:
  void layoutTexts(int left, double centreY) override;

 private:
  QLabel* nameLabel_;
  QLabel* introLabel_;
};
