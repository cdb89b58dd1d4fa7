#pragma once

#include "platform/ui/TextField.h"

#include <QPointer>
#include <QWidget>

class QLabel;
namespace platform::ui {
class Button;
class ImageView;
}  // namespace platform::ui

class QVLoginView;

// What the sign-in form asks of its screen; every operation is optional.
class QVLoginViewDelegate {
 public:
  using Range = platform::ui::TextField::Range;
  virtual ~QVLoginViewDelegate() = default;
  virtual void countryButtonClick(QVLoginView& /*view*/) {}
  virtual void verifyCodeButtonClick(QVLoginView& /*view*/) {}
  virtual void userProtocolButtonClick(QVLoginView& /*view*/) {}
  // Whether the field may take the edit; unanswered, it may not.
  virtual bool shouldChangeCharactersForPhoneNumber(const QString& /*text*/, Range /*range*/,
                                                    const QString& /*replacement*/) {
    return false;
  }
  virtual bool shouldChangeCharactersForVerifyCode(const QString& /*text*/, Range /*range*/,
                                                   const QString& /*replacement*/) {
    return false;
  }
};

// The sign-in form: the phone row (calling code, number, country), the code
// row (mark, code, get-code button) and the agreement link. It has no
// background of its own.
class QVLoginView : public QWidget {
  Q_OBJECT
 public:
  explicit QVLoginView(QWidget* parent = nullptr);

  // Not owned; the delegate must outlive the form or be cleared first.
  void setDelegate(QVLoginViewDelegate* delegate) { delegate_ = delegate; }

  void setCountryName(const QString& name);
  QString countryName() const;
  void setCountryCode(const QString& code);
  QString countryCode() const;
  // 1 or more: the get-code button is disabled and counts down; else enabled.
  void setRequestAgainSeconds(qint64 seconds);
  qint64 requestAgainSeconds() const { return requestAgainSeconds_; }

  QString phoneNumber() const;
  QString verifyCode() const;

  platform::ui::TextField* phoneNumberTextField() const { return phoneNumberTextField_; }
  platform::ui::TextField* verifyCodeTextField() const { return verifyCodeTextField_; }
  platform::ui::Button* countryButton() const { return countryButton_; }
  platform::ui::Button* verifyCodeButton() const { return verifyCodeButton_; }
  platform::ui::Button* userProtocolButton() const { return userProtocolButton_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layOut();

  QVLoginViewDelegate* delegate_ = nullptr;
  qint64 requestAgainSeconds_ = 0;
  QWidget* phoneNumberContentView_;
  QLabel* countryNumberLabel_;
  platform::ui::TextField* phoneNumberTextField_;
  QWidget* phoneNumberSplitLineView_;
  platform::ui::Button* countryButton_;
  QWidget* verifyCodeContentView_;
  platform::ui::ImageView* verifyCodeImageView_;
  platform::ui::TextField* verifyCodeTextField_;
  QWidget* verifyCodeSplitLineView_;
  platform::ui::Button* verifyCodeButton_;
  platform::ui::Button* userProtocolButton_;
};
