/*
 * Builds the form for asking that a missing tune be added: two centred grey labels, a full-width
 * tune name field, and below it a singer field beside an accent submit button. The layout is
 * absolute and is worked out again on every resize. A press on the button goes to the delegate
 * only when one is set.
 */
#include "creation/QVIncludeTuneView.h"

#include "creation/QVPickerStyle.h"
#include "platform/ui/Button.h"
#include "screens/QVStyle.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>

using platform::ui::Button;

namespace {

constexpr int kFontSize = 14;
constexpr int kIncludedTitleTop = 50;
constexpr int kSubtitleGap = 12;
constexpr int kFieldsGap = 58;
constexpr int kFieldHeight = 44;
constexpr int kFieldGap = 8;
constexpr int kSideMargin = 16;
constexpr int kCornerRadius = 6;
constexpr int kTextInset = 8;

// A borderless white field with rounded corners; the text margins keep the placeholder and the
// typed text off the rounded edges.
QLineEdit* makeField(QWidget* parent, const QString& placeholder, const QString& objectName) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(objectName);
  field->setPlaceholderText(placeholder);
  field->setFont(QVStyle::font(kFontSize));
  field->setFrame(false);
  field->setTextMargins(kTextInset, 0, kTextInset, 0);
  field->setStyleSheet(
      QStringLiteral("QLineEdit { background: white; border-radius: %1px; }").arg(kCornerRadius));
  return field;
}

// The accent button with rounded corners.
class QVSubmitButton : public Button {
 public:
  using Button::Button;

 protected:
  // Fills the rounded accent shape first, darker while held down, then lets the base button draw
  // its title on top; the inner scope ends this painter before the base class paints.
  void paintEvent(QPaintEvent* event) override {
    {
      QPainter painter(this);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      painter.setBrush(isDown() ? QVStyle::kAccentColor.darker(115) : QVStyle::kAccentColor);
      painter.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    }
    Button::paintEvent(event);
  }
};

}  // namespace

QVIncludeTuneView::QVIncludeTuneView(QWidget* parent)
    : QWidget(parent),
      titleLabel_(QVPickerStyle::makeLabel(this, kFontSize, Qt::gray, QStringLiteral("titleLabel"))),
      subtitleLabel_(QVPickerStyle::makeLabel(this, kFontSize, Qt::gray, QStringLiteral("subtitleLabel"))),
      tuneNameTextField_(makeField(this, QStringLiteral("填写歌曲名"), QStringLiteral("tuneNameTextField"))),
      singerTextField_(makeField(this, QStringLiteral("填写歌手名"), QStringLiteral("singerTextField"))),
      submitBtn_(new QVSubmitButton(this)) {
  setObjectName(QStringLiteral("includeTuneView"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(
      QStringLiteral("#includeTuneView { background: %1; }").arg(QVStyle::kScreenBackgroundColor.name()));
  titleLabel_->setText(QStringLiteral("暂未收录该歌曲"));
  subtitleLabel_->setText(QStringLiteral("在下方提交歌曲信息，我们将尽快补充"));
  // Sized to their text once, here, because layoutParts centres them by their own width.
  titleLabel_->adjustSize();
  subtitleLabel_->adjustSize();
  submitBtn_->setObjectName(QStringLiteral("submitBtn"));
  submitBtn_->setFont(QVStyle::font(kFontSize));
  submitBtn_->setTitle(QStringLiteral("提交"));
  submitBtn_->setTitleColor(Qt::white);
  connect(submitBtn_, &Button::clicked, this, [this] {
    if (delegate_ != nullptr) delegate_->submitBtnPress();
  });
  // Laid out at once, so the parts have their places before the first resize event arrives.
  layoutParts();
}

void QVIncludeTuneView::resizeEvent(QResizeEvent* /*event*/) { layoutParts(); }

void QVIncludeTuneView::layoutParts() {
  const int w = width();
  titleLabel_->move((w - titleLabel_->width()) / 2, kIncludedTitleTop);
  // bottom() + 1 is the first row below the title, since a QRect's bottom edge is inclusive.
  subtitleLabel_->move((w - subtitleLabel_->width()) / 2,
                       titleLabel_->geometry().bottom() + 1 + kSubtitleGap);
  const int fieldsTop = subtitleLabel_->geometry().bottom() + 1 + kFieldsGap;
  const int nameWidth = w - 2 * kSideMargin;
  tuneNameTextField_->setGeometry((w - nameWidth) / 2, fieldsTop, nameWidth, kFieldHeight);
  const int singerTop = fieldsTop + kFieldHeight + kFieldGap;
  // The singer field takes 456/750 of the width. At 375 wide it is 228, so the button starts at 16
  // + 228 + 8 = 252 and is 375 - 16 - 252 = 107 wide.
  const int singerWidth = w * 456 / 750;
  singerTextField_->setGeometry(tuneNameTextField_->x(), singerTop, singerWidth, kFieldHeight);
  const int submitLeft = singerTextField_->x() + singerWidth + kFieldGap;
  submitBtn_->setGeometry(submitLeft, singerTop, w - kSideMargin - submitLeft, kFieldHeight);
}
