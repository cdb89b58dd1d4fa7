#include "platform/ui/TextField.h"

#include <QValidator>

#include <algorithm>

namespace platform::ui {

// Every user edit reaches the validator with the text it would leave; the
// field's current text tells what was replaced.
class TextField::Gate : public QValidator {
 public:
  explicit Gate(TextField* field) : QValidator(field), field_(field) {}

  // Called once the line edit holds the edited text already; an Invalid
  // answer makes it undo the edit.
  State validate(QString& input, int& /*position*/) const override {
    const QString& current = field_->acceptedText_;
    if (field_->settingText_ || input == current || !field_->shouldChange_) return Acceptable;
    const auto [range, replacement] = difference(current, input);
    return field_->shouldChange_(current, range, replacement) ? Acceptable : Invalid;
  }

 private:
  TextField* field_;
};

TextField::TextField(QWidget* parent) : QLineEdit(parent) {
  setFrame(false);
  setValidator(new Gate(this));
  connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { acceptedText_ = text; });
}

void TextField::setText(const QString& text) {
  settingText_ = true;
  QLineEdit::setText(text);
  settingText_ = false;
}

void TextField::setShouldChangeCharacters(ShouldChangeCharacters shouldChange) {
  shouldChange_ = std::move(shouldChange);
}

void TextField::setNumberPad(bool numberPad) {
  setInputMethodHints(numberPad ? Qt::ImhDigitsOnly : Qt::ImhNone);
}

std::pair<TextField::Range, QString> TextField::difference(const QString& before, const QString& after) {
  const int shorter = static_cast<int>(std::min(before.size(), after.size()));
  int prefix = 0;
  while (prefix < shorter && before[prefix] == after[prefix]) ++prefix;
  int suffix = 0;
  while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
    ++suffix;
  const int replaced = static_cast<int>(before.size()) - prefix - suffix;
  return {Range{prefix, replaced}, after.mid(prefix, after.size() - prefix - suffix)};
}

}  // namespace platform::ui
