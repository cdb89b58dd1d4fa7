#pragma once

#include <QImage>
#include <QWidget>

class QLineEdit;
namespace platform::ui {
class Button;
class ImageView;
}  // namespace platform::ui

class QVUserEditView;

class QVUserEditViewDelegate {
 public:
  virtual ~QVUserEditViewDelegate() = default;
  virtual void uploadPortraitButtonClick(QVUserEditView& /*view*/) {}
};

// The profile form: the round portrait button, the nickname row and the two
// gender buttons. It always starts empty and has no background of its own.
class QVUserEditView : public QWidget {
  Q_OBJECT
 public:
  enum Gender : quint64 { GenderNone = 0, GenderMan = 1, GenderWoman = 2 };

  explicit QVUserEditView(QWidget* parent = nullptr);

  // Not owned; the delegate must outlive the form or be cleared first.
  void setDelegate(QVUserEditViewDelegate* delegate) { delegate_ = delegate; }

  // A null image changes nothing; otherwise it fills the portrait circle.
  void setPortraitImage(const QImage& image);
  const QImage& portraitImage() const { return portraitImage_; }
  // Selects the man button exactly for 1 and the woman button exactly for 2.
  void setGender(quint64 gender);
  quint64 gender() const { return gender_; }
  QString nickname() const;

  void manButtonClick() { setGender(GenderMan); }
  void womanButtonClick() { setGender(GenderWoman); }

  platform::ui::Button* uploadPortraitButton() const { return uploadPortraitButton_; }
  QLineEdit* nicknameTextField() const { return nicknameTextField_; }
  platform::ui::Button* manButton() const { return manButton_; }
  platform::ui::Button* womanButton() const { return womanButton_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layOut();

  QVUserEditViewDelegate* delegate_ = nullptr;
  QImage portraitImage_;
  quint64 gender_ = GenderNone;
  platform::ui::Button* uploadPortraitButton_;
  QWidget* nicknameContentView_;
  platform::ui::ImageView* nicknameImageView_;
  QLineEdit* nicknameTextField_;
  platform::ui::Button* manButton_;
  platform::ui::Button* womanButton_;
};
