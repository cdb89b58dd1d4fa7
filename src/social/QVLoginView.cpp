/*
 * Lays out two form rows, phone number and code, with an agreement link below them. Every tap and
 * proposed edit goes to a delegate. With no delegate, edits are refused and taps do nothing. The
 * controller drives the code button through setRequestAgainSeconds, and layOut recomputes all
 * geometry from the width on each resize.
 */
#include "social/QVLoginView.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "screens/QVImages.h"
#include "screens/QVStyle.h"
#include "social/QVSocialStyle.h"

#include <QLabel>

using platform::ui::Button;
using platform::ui::TextField;
using namespace QVSocialStyle;

namespace {

// Pixel offsets used by layOut: the top of the phone row, the gap between the rows and the side
// margin.
constexpr int kFirstRowTop = 101;
constexpr int kRowSpacing = 12;
constexpr int kSideMargin = 16;

TextField* makeField(const QString& placeholder, QWidget* parent) {
  auto* field = new TextField(parent);
  field->setFont(QVStyle::font(16));
  field->setPlaceholderText(placeholder);
  // The placeholder doubles as the accessible name.
  field->setAccessibleName(placeholder);
  field->setNumberPad(true);
  field->setStyleSheet(formFieldStyle());
  return field;
}

// The agreement link's underlined title.
QFont underlined(int pixelSize) {
  QFont font = QVStyle::font(pixelSize);
  font.setUnderline(true);
  return font;
}

}  // namespace

// The "+86" label and the default country title stay until the controller calls setCountryCode and
// setCountryName.
QVLoginView::QVLoginView(QWidget* parent)
    : QWidget(parent),
      phoneNumberContentView_(makeFormRow(QStringLiteral("phoneNumberContentView"), this)),
      countryNumberLabel_(new QLabel(QStringLiteral("+86"), phoneNumberContentView_)),
      phoneNumberTextField_(makeField(QStringLiteral("输入手机号码"), phoneNumberContentView_)),
      phoneNumberSplitLineView_(
          makeSplitLine(QStringLiteral("phoneNumberSplitLineView"), phoneNumberContentView_)),
      countryButton_(new Button(phoneNumberContentView_)),
      verifyCodeContentView_(makeFormRow(QStringLiteral("verifyCodeContentView"), this)),
      verifyCodeImageView_(new platform::ui::ImageView(
          QVImages::named(QStringLiteral("login_icon_verify_code")), verifyCodeContentView_)),
      verifyCodeTextField_(makeField(QStringLiteral("输入验证码"), verifyCodeContentView_)),
      verifyCodeSplitLineView_(
          makeSplitLine(QStringLiteral("verifyCodeSplitLineView"), verifyCodeContentView_)),
      verifyCodeButton_(new Button(verifyCodeContentView_)),
      userProtocolButton_(new Button(this)) {
  countryNumberLabel_->setObjectName(QStringLiteral("countryNumberLabel"));
  countryNumberLabel_->setFont(QVStyle::font(14));
  countryNumberLabel_->setAlignment(Qt::AlignCenter);
  countryNumberLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(kLightGrayColor.name()));
  phoneNumberTextField_->setObjectName(QStringLiteral("phoneNumberTextField"));
  verifyCodeTextField_->setObjectName(QStringLiteral("verifyCodeTextField"));

  countryButton_->setObjectName(QStringLiteral("countryButton"));
  countryButton_->setFont(QVStyle::font(16));
  countryButton_->setTitle(QStringLiteral("中国"));
  countryButton_->setTitleColor(kGrayColor);
  countryButton_->setImage(QVImages::named(QStringLiteral("login_icon_country_triangle")));
  countryButton_->setImagePlacement(Button::ImagePlacement::AfterTitle, 4);

  // The icon takes its image's size here. layOut later only moves its centre, so this size is
  // kept.
  verifyCodeImageView_->sizeToFit();

  verifyCodeButton_->setObjectName(QStringLiteral("verifyCodeButton"));
  verifyCodeButton_->setFont(QVStyle::font(14));
  verifyCodeButton_->setTitle(QStringLiteral("获取验证码"));
  verifyCodeButton_->setTitleColor(kGrayColor);
  // The countdown title set by setRequestAgainSeconds belongs to the Disabled state. The Normal
  // title set here shows again once the button is enabled.
  verifyCodeButton_->setTitleColor(kLightGrayColor, Button::State::Disabled);

  userProtocolButton_->setObjectName(QStringLiteral("userProtocolButton"));
  userProtocolButton_->setFont(underlined(12));
  userProtocolButton_->setTitle(QStringLiteral("用户服务协议"));
  userProtocolButton_->setTitleColor(kLightGrayColor);

  // With no delegate the filter returns false, so the field accepts no edits.
  phoneNumberTextField_->setShouldChangeCharacters([this](const QString& text, TextField::Range range,
                                                          const QString& replacement) {
    return delegate_ != nullptr && delegate_->shouldChangeCharactersForPhoneNumber(text, range, replacement);
  });
  verifyCodeTextField_->setShouldChangeCharacters([this](const QString& text, TextField::Range range,
                                                         const QString& replacement) {
    return delegate_ != nullptr && delegate_->shouldChangeCharactersForVerifyCode(text, range, replacement);
  });
  connect(countryButton_, &Button::clicked, this, [this] {
    if (delegate_ != nullptr) delegate_->countryButtonClick(*this);
  });
  connect(verifyCodeButton_, &Button::clicked, this, [this] {
    if (delegate_ != nullptr) delegate_->verifyCodeButtonClick(*this);
  });
  connect(userProtocolButton_, &Button::clicked, this, [this] {
    if (delegate_ != nullptr) delegate_->userProtocolButtonClick(*this);
  });
  // Laid out once at the initial width. resizeEvent repeats it for each new size.
  layOut();
}

void QVLoginView::setCountryName(const QString& name) { countryButton_->setTitle(name); }
QString QVLoginView::countryName() const { return countryButton_->title(Button::State::Normal); }
void QVLoginView::setCountryCode(const QString& code) { countryNumberLabel_->setText(code); }
QString QVLoginView::countryCode() const { return countryNumberLabel_->text(); }

void QVLoginView::setRequestAgainSeconds(qint64 seconds) {
  requestAgainSeconds_ = seconds;
  // A value of 1 or more disables the button and shows the count. Zero or a negative value enables
  // it, and the disabled title stays set but unseen.
  if (seconds >= 1) {
    verifyCodeButton_->setTitle(QStringLiteral("重新发送(%1)").arg(seconds), Button::State::Disabled);
    verifyCodeButton_->setEnabled(false);
  } else {
    verifyCodeButton_->setEnabled(true);
  }
}

QString QVLoginView::phoneNumber() const { return phoneNumberTextField_->text(); }
QString QVLoginView::verifyCode() const { return verifyCodeTextField_->text(); }

void QVLoginView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
}

void QVLoginView::layOut() {
  // Example at width 375: rowWidth 343 and h 44. The phone row is at (16, 101). The label is 55
  // wide and the field spans 55 to 237. The line is at x 237, y 8, height 28, and the trailing
  // button spans 237.5 to 343. Label and field widths scale with the full width, while the row
  // uses rowWidth. The child rects are relative to their row.
  const double w = width();
  const double rowWidth = w - 2 * kSideMargin;
  const double h = rowWidth * 44 / 343;
  const QRectF phoneRow((w - rowWidth) / 2, kFirstRowTop, rowWidth, h);
  const QRectF label(0, 0, w * 110 / 750, h);
  const QRectF field(label.right(), 0, w * 364 / 750, h);
  const QRectF line(field.right(), 8, 0.5, h - 16);
  const QRectF trailing(line.right(), 0, rowWidth - line.right(), h);

  phoneNumberContentView_->setGeometry(phoneRow.toRect());
  countryNumberLabel_->setGeometry(label.toRect());
  phoneNumberTextField_->setGeometry(field.toRect());
  // The line is placed by hand at a fixed width of 1 pixel instead of its fractional width.
  phoneNumberSplitLineView_->setGeometry(QRect(qRound(line.x()), qRound(line.y()), 1, qRound(line.height())));
  countryButton_->setGeometry(trailing.toRect());

  // The code row sits h plus the spacing below, which is y 157 in the example.
  const QRectF codeRow = phoneRow.translated(0, h + kRowSpacing);
  verifyCodeContentView_->setGeometry(codeRow.toRect());
  // The icon keeps its size from sizeToFit and is centred on the label slot.
  QRect mark = verifyCodeImageView_->geometry();
  mark.moveCenter(label.center().toPoint());
  verifyCodeImageView_->setGeometry(mark);
  // The phone row's row-relative rects are reused, since both rows share one layout.
  verifyCodeTextField_->setGeometry(field.toRect());
  verifyCodeSplitLineView_->setGeometry(phoneNumberSplitLineView_->geometry());
  verifyCodeButton_->setGeometry(trailing.toRect());

  const QSize link = userProtocolButton_->sizeHint();
  // Centred under the code row by its size hint, 20 pixels below the row's bottom edge.
  userProtocolButton_->setGeometry(qRound(codeRow.center().x() - link.width() / 2.0),
                                   qRound(codeRow.bottom() + 20), link.width(), link.height());
}
