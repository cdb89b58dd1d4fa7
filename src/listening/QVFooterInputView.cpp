/*
 * Builds the bottom bar for writing a bullet comment: a rounded text field at the left and the
 * "发射" button filling the right 80 pixels, all on white. Pressing the button hands the field's
 * text to the delegate, when one is set. Nothing here clears the field after sending; the caller
 * does that through clearInputView.
 */
#include "listening/QVFooterInputView.h"

#include "listening/QVListeningImages.h"
#include "platform/BuildSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "screens/QVStyle.h"

#include <QPainter>

namespace {

constexpr int kFieldInset = 8;
constexpr int kFieldHeight = 33;
constexpr int kSendWidth = 80;
constexpr int kInputFontSize = 14;
constexpr int kTextMargin = 8;

QString fieldStyle() {
  return QStringLiteral("QLineEdit { background: %1; color: %2; border: none; border-radius: 4px; }")
      .arg(QVStyle::kScreenBackgroundColor.name(), QVStyle::kDarkGrayColor.name());
}

}  // namespace

QVFooterInputView::QVFooterInputView(QWidget* parent)
    : QWidget(parent),
      inputTextField_(new platform::ui::TextField(this)),
      sendBtn_(new platform::ui::Button(this)) {
  // The bar is sized to the window, not to the parent. With a 375 wide window the field runs from
  // x 8 to 295 (375 − 80 − 8 = 287 wide) and the button from 295 to 375.
  const int width = platform::BuildSettings::current().windowWidth;
  resize(width, kHeight);

  inputTextField_->setObjectName(QStringLiteral("inputTextField"));
  inputTextField_->setGeometry(kFieldInset, kFieldInset, width - kSendWidth - kFieldInset, kFieldHeight);
  inputTextField_->setFont(QVStyle::font(kInputFontSize));
  inputTextField_->setStyleSheet(fieldStyle());
  inputTextField_->setTextMargins(kTextMargin, 0, kTextMargin, 0);
  inputTextField_->setPlaceholderText(kPlaceholder);
  inputTextField_->setAccessibleName(kPlaceholder);

  sendBtn_->setObjectName(QStringLiteral("sendBtn"));
  // The button spans the bar's full height, unlike the field, which sits 8 in from the top: 8 + 33
  // + 8 makes the 49 of kHeight.
  sendBtn_->setGeometry(width - kSendWidth, 0, kSendWidth, kHeight);
  sendBtn_->setFont(QVStyle::font(kInputFontSize));
  sendBtn_->setImage(listeningImage(QStringLiteral("song_icon_bullet_send")));
  sendBtn_->setTitle(QStringLiteral("发射"));
  sendBtn_->setTitleColor(QVStyle::kGrayColor);
  connect(sendBtn_, &QAbstractButton::clicked, this, [this] { sendBtnPressed(); });
}

void QVFooterInputView::sendBtnPressed() {
  if (delegate_ != nullptr) delegate_->sendBulletWithContent(inputTextField_->text());
}

void QVFooterInputView::clearInputView() {
  inputTextField_->setText(QString());
  inputTextField_->clearFocus();
}

void QVFooterInputView::paintEvent(QPaintEvent* /*event*/) { QPainter(this).fillRect(rect(), Qt::white); }
