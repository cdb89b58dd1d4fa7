#pragma once

#include "platform/ui/ReusableView.h"

#include <QList>

#include <memory>

class QLabel;
class QVRoundedImageView;
class QVTuneModel;

namespace platform::ui {
class ImageView;
}

// A row of the tune lists: cover, name, the difficulty in stars and
// "原唱/<singer>". Every set-up sets each part afresh.
class QVTuneTableViewCell : public platform::ui::ListCell {
  Q_OBJECT
 public:
  explicit QVTuneTableViewCell(QWidget* parent = nullptr);

  static double heightForCell();
  void setUpWithTune(const std::shared_ptr<QVTuneModel>& tune);

  platform::ui::ImageView* coverImageView() const;
  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* difficultyLabel() const { return difficultyLabel_; }
  QLabel* introLabel() const { return introLabel_; }
  const QList<platform::ui::ImageView*>& starIcons() const { return starIcons_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutText();

  QVRoundedImageView* cover_;
  QLabel* titleLabel_;
  QLabel* difficultyLabel_;
  QLabel* introLabel_;
  QList<platform::ui::ImageView*> starIcons_;
};
