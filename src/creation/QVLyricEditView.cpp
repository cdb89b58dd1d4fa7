#include "creation/QVLyricEditView.h"

#include "platform/ui/AttributedLabel.h"
#include "platform/ui/Button.h"
#include "screens/QVImages.h"
#include "screens/QVStyle.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

using platform::ui::AttributedLabel;
using platform::ui::Button;
using platform::ui::TextRange;

namespace {

constexpr QSize kListenBtnSize(44, 30);
constexpr int kListenBtnRightInset = 60;
// What a line edit keeps between its sides and its text, and its cursor.
constexpr int kFieldTextMargin = 2;
constexpr int kCursorWidth = 1;

// Every text field made from now on shows its cursor and selection in the
// accent colour.
void tintTextFields() {
  QPalette palette = QApplication::palette("QLineEdit");
  if (palette.color(QPalette::Highlight) == QVStyle::kAccentColor) return;
  palette.setColor(QPalette::Highlight, QVStyle::kAccentColor);
  QApplication::setPalette(palette, "QLineEdit");
}

// Children of a scroll view inherit its Base background role; these views
// paint their own.
void fill(QWidget* widget, const QColor& color) {
  widget->setBackgroundRole(QPalette::Window);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, color);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

// A lone space or line feed typed into the field is refused; anything longer
// (a paste) goes in as it is.
bool isRefusedReplacement(const QString& text) {
  return text == QStringLiteral(" ") || text == QStringLiteral("\n");
}

}  // namespace

QVLyricEditView::QVLyricEditView(const QRect& frame, QWidget* parent)
    : QWidget(parent),
      listenBtn_(new Button(this)),
      lyricLabel_(new AttributedLabel(this)),
      editTextField_(new QLineEdit(this)),
      bottomLine_(new QWidget(this)) {
  setGeometry(frame.x(), frame.y(), frame.width(), frame.height());
  fill(this, Qt::white);
  tintTextFields();

  listenBtn_->setGeometry(frame.width() - kListenBtnRightInset, kMargin, kListenBtnSize.width(),
                          kListenBtnSize.height());
  listenBtn_->setImage(QVImages::named(QStringLiteral("song_icon_listen_normal")), Button::State::Normal);
  listenBtn_->setImage(QVImages::named(QStringLiteral("song_icon_listen_disabled")), Button::State::Disabled);
  listenBtn_->setImage(QVImages::named(QStringLiteral("song_icon_listen_selected")), Button::State::Selected);
  // While its line plays the button turns accent, its mark white.
  QPixmap playing(1, 1);
  playing.fill(QVStyle::kAccentColor);
  listenBtn_->setBackgroundImage(playing, Button::State::Selected);
  listenBtn_->setCornerRadius(3);
  // Half a point on the phone's double-density screen is one pixel here.
  listenBtn_->setBorder(QVStyle::kLightGrayColor, 1);
  listenBtn_->setEnabled(false);
  listenBtn_->setAccessibleName(QStringLiteral("试听"));
  connect(listenBtn_, &Button::clicked, this, [this] {
    if (delegate_ != nullptr) delegate_->lyricEditViewDidClickListenBtn(this, listenBtn_);
  });

  lyricLabel_->setGeometry(kMargin, kMargin, listenBtn_->x() - 2 * kMargin, 0);
  lyricLabel_->setFont(QVStyle::font(kFontSize));
  lyricLabel_->setTextColor(QVStyle::kLightGrayColor);

  editTextField_->setFrame(false);
  editTextField_->setFont(QVStyle::font(kFontSize));
  editTextField_->setTextMargins(0, 0, 0, 0);
  QPalette fieldPalette = editTextField_->palette();
  fieldPalette.setColor(QPalette::Base, Qt::transparent);
  fieldPalette.setColor(QPalette::Text, QVStyle::kAccentColor);
  editTextField_->setPalette(fieldPalette);
  editTextField_->installEventFilter(this);
  connect(editTextField_, &QLineEdit::textEdited, this, [this] { textFieldDidChange(); });
  connect(editTextField_, &QLineEdit::returnPressed, this, [this] {
    if (delegate_ != nullptr) delegate_->finishEditLyricEditView(this);
  });

  fill(bottomLine_, QVStyle::kLightGrayColor);
}

void QVLyricEditView::setUpWithLyric(std::shared_ptr<QVLyricModel> lyric) {
  lyric_ = std::move(lyric);
  const QString words = lyric_ ? lyric_->lyric.value_or(QString()) : QString();
  lyricLabel_->setText(words);
  // A screen reader names the field after the tune's words it stands under.
  editTextField_->setAccessibleName(words);

  const QSizeF measured = lyricLabel_->sizeThatFits(listenBtn_->x() - 2 * kMargin);
  const int textWidth = static_cast<int>(std::ceil(measured.width()));
  lyricLabel_->resize(lyricLabel_->width(), static_cast<int>(std::ceil(measured.height())));

  const int fieldTop = lyricLabel_->y() + lyricLabel_->height() + 8;
  const int fieldHeight = static_cast<int>(std::ceil(QFontMetricsF(editTextField_->font()).lineSpacing()));
  // The field's own side margins and cursor would push the typed words off
  // the tune's words and scroll them; the field is widened by them.
  editTextField_->setGeometry(lyricLabel_->x() - kFieldTextMargin, fieldTop,
                              textWidth + 2 * kFieldTextMargin + kCursorWidth, fieldHeight);
  const int fieldBottom = fieldTop + fieldHeight;
  resize(width(), fieldBottom + kMargin);
  // Half a point on the phone's double-density screen is one pixel here.
  bottomLine_->setGeometry(lyricLabel_->x(), fieldBottom, textWidth, 1);
  listenBtn_->move(listenBtn_->x(), (height() - listenBtn_->height()) / 2);

  if (lyric_ && !lyric_->draft.value_or(QString()).isEmpty()) setUpWithDraft(*lyric_->draft);
}

void QVLyricEditView::setUpWithDraft(const QString& draft) {
  editTextField_->setText(draft);
  showTypedPrefix();
  const bool complete = lyric_ && lyric_->hasEdit();
  if (!hasEdit_ && complete && delegate_ != nullptr) delegate_->completeEditLyricEditView(this);
  hasEdit_ = complete;
  updateListenBtn();
}

void QVLyricEditView::autoCompleteWithLyric(const std::shared_ptr<QVLyricModel>& lyric) {
  if (!lyric || !lyric->draft.value_or(QString()).isEmpty()) return;
  lyric->draft = lyric->lyric.value_or(QString());
  setUpWithDraft(*lyric->draft);
}

void QVLyricEditView::becomeFirstResponder() { editTextField_->setFocus(Qt::OtherFocusReason); }

void QVLyricEditView::resignFirstResponder() { editTextField_->clearFocus(); }

void QVLyricEditView::setHasEdit(bool hasEdit) {
  if (hasEdit_ && !hasEdit) {
    if (delegate_ != nullptr) delegate_->uncompleteFromCompleteEdit();
  } else if (!hasEdit_ && hasEdit && delegate_ != nullptr) {
    delegate_->completeEditLyricEditView(this);
    // The editor may have dropped this view's delegate meanwhile.
    if (delegate_ != nullptr) delegate_->finishEditLyricEditView(this);
  }
  hasEdit_ = hasEdit;
  updateListenBtn();
}

void QVLyricEditView::textFieldDidChange() {
  if (!lyric_) return;
  lyric_->draft = editTextField_->text();
  showTypedPrefix();
  setHasEdit(lyric_->hasEdit());
}

void QVLyricEditView::showTypedPrefix() {
  const QString words = lyric_ ? lyric_->lyric.value_or(QString()) : QString();
  const int typed = lyric_ ? static_cast<int>(lyric_->draft.value_or(QString()).size()) : 0;
  lyricLabel_->setText(words);
  lyricLabel_->setTextColor(QVStyle::kDarkGrayColor,
                            TextRange{0, std::min(static_cast<int>(words.size()), typed)});
}

void QVLyricEditView::updateListenBtn() { listenBtn_->setEnabled(lyric_ && lyric_->lengthMatch()); }

void QVLyricEditView::setEditing(bool editing) {
  fill(bottomLine_, editing ? QVStyle::kAccentColor : QVStyle::kLightGrayColor);
}

void QVLyricEditView::mouseReleaseEvent(QMouseEvent* event) {
  if (rect().contains(event->position().toPoint())) becomeFirstResponder();
  QWidget::mouseReleaseEvent(event);
}

bool QVLyricEditView::eventFilter(QObject* watched, QEvent* event) {
  if (watched != editTextField_) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::FocusIn:
      setEditing(true);
      break;
    case QEvent::FocusOut:
      setEditing(false);
      break;
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter && isRefusedReplacement(key->text())) {
        return true;
      }
      break;
    }
    case QEvent::InputMethod:
      if (isRefusedReplacement(static_cast<QInputMethodEvent*>(event)->commitString())) return true;
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}
