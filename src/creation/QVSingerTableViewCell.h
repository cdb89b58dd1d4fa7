#pragma once

#include "platform/ui/ReusableView.h"

#include <QPointer>

#include <memory>

class QLabel;
class QVRoundedImageView;
class QVSingerModel;
class QVSingerTableViewCell;

namespace platform::ui {
class Button;
class ImageView;
}  // namespace platform::ui

class QVSingerTableViewCellDelegate {
 public:
  virtual ~QVSingerTableViewCellDelegate() = default;
  virtual void didClickListenBtn(platform::ui::Button* button,
                                 const std::shared_ptr<QVSingerModel>& singer) = 0;
};

// A row of the singer picker: avatar, name, up to two lines of intro and
// the "试听" button, selected while the singer's sample plays.
class QVSingerTableViewCell : public platform::ui::ListCell {
  Q_OBJECT
 public:
  explicit QVSingerTableViewCell(QWidget* parent = nullptr);

  static double heightForCell();
  void setUpWithSinger(const std::shared_ptr<QVSingerModel>& singer);

  // Not owned; must outlive the cell or be cleared.
  void setDelegate(QVSingerTableViewCellDelegate* delegate) { delegate_ = delegate; }
  const std::shared_ptr<QVSingerModel>& singer() const { return singer_; }
  platform::ui::ImageView* coverImageView() const;
  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* introLabel() const { return introLabel_; }
  platform::ui::Button* listenBtn() const { return listenBtn_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutParts();

  QVSingerTableViewCellDelegate* delegate_ = nullptr;
  std::shared_ptr<QVSingerModel> singer_;
  QString intro_;
  QVRoundedImageView* cover_;
  QLabel* titleLabel_;
  QLabel* introLabel_;
  platform::ui::Button* listenBtn_;
};
