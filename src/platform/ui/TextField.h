#pragma once

#include <QLineEdit>

#include <functional>

namespace platform::ui {

// A one-line text field that asks before each edit by the user (typing,
// pasting, deleting) whether it may take it. Text set by the code is not
// asked about.
class TextField : public QLineEdit {
  Q_OBJECT
 public:
  // The characters an edit replaces, in UTF-16 units of the current text.
  struct Range {
    int location = 0;
    int length = 0;
    friend bool operator==(const Range&, const Range&) = default;
  };
  // (current text, range replaced, replacement) -> whether the edit is taken.
  using ShouldChangeCharacters =
      std::function<bool(const QString& text, Range range, const QString& replacement)>;

  explicit TextField(QWidget* parent = nullptr);

  // Text set here is taken as it is, without asking.
  void setText(const QString& text);

  // No callback takes every edit.
  void setShouldChangeCharacters(ShouldChangeCharacters shouldChange);
  // Digits only, as on a number pad.
  void setNumberPad(bool numberPad);

  // The range and replacement that turn `before` into `after`.
  static std::pair<Range, QString> difference(const QString& before, const QString& after);

 private:
  class Gate;
  ShouldChangeCharacters shouldChange_;
  // The text before the edit being asked about.
  QString acceptedText_;
  bool settingText_ = false;
};

}  // namespace platform::ui
