#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace platform::ui {
class Button;
}

class QVIncludeTuneViewDelegate {
 public:
  virtual ~QVIncludeTuneViewDelegate() = default;
  virtual void submitBtnPress() {}
};

// The form shown when a tune search finds nothing: a tune name and a
// singer name to ask the operators to add the tune.
class QVIncludeTuneView : public QWidget {
  Q_OBJECT
 public:
  explicit QVIncludeTuneView(QWidget* parent = nullptr);

  // Not owned; must outlive the view or be cleared.
  void setDelegate(QVIncludeTuneViewDelegate* delegate) { delegate_ = delegate; }
  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* subtitleLabel() const { return subtitleLabel_; }
  QLineEdit* tuneNameTextField() const { return tuneNameTextField_; }
  QLineEdit* singerTextField() const { return singerTextField_; }
  platform::ui::Button* submitBtn() const { return submitBtn_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutParts();

  QVIncludeTuneViewDelegate* delegate_ = nullptr;
  QLabel* titleLabel_;
  QLabel* subtitleLabel_;
  QLineEdit* tuneNameTextField_;
  QLineEdit* singerTextField_;
  platform::ui::Button* submitBtn_;
};
