#pragma once

#include <QWidget>

namespace platform::ui {
class Button;
class TextField;
}  // namespace platform::ui

class QVFooterInputViewDelegate {
 public:
  virtual ~QVFooterInputViewDelegate() = default;
  virtual void sendBulletWithContent(const QString& /*content*/) {}
};

// The bar at the bottom of the song page for writing a bullet comment: a
// field and the "发射" button, as wide as the screen and kHeight high.
class QVFooterInputView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 49;
  static inline const QString kPlaceholder = QStringLiteral("点击输入弹幕...");

  explicit QVFooterInputView(QWidget* parent = nullptr);

  void setDelegate(QVFooterInputViewDelegate* delegate) { delegate_ = delegate; }
  // Hands the field's text, as it stands, to the delegate.
  void sendBtnPressed();
  // Empties the field and gives up the keyboard.
  void clearInputView();

  platform::ui::TextField* inputTextField() const { return inputTextField_; }
  platform::ui::Button* sendBtn() const { return sendBtn_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  platform::ui::TextField* inputTextField_;
  platform::ui::Button* sendBtn_;
  QVFooterInputViewDelegate* delegate_ = nullptr;
};
