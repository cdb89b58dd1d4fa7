#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QPixmap>

#include <map>

namespace platform::ui {

// A button with a title, an image and a background image for each of its
// states; a state without its own value shows the normal one. The image sits
// left of the title, the two centred together; the background fills the
// button. The press fires clicked() on release inside.
class Button : public QAbstractButton {
  Q_OBJECT
 public:
  enum class State { Normal, Highlighted, Selected, SelectedHighlighted, Disabled };

  explicit Button(QWidget* parent = nullptr);

  void setTitle(const QString& title, State state = State::Normal);
  void setTitleColor(const QColor& color, State state = State::Normal);
  void setImage(const QPixmap& image, State state = State::Normal);
  void setBackgroundImage(const QPixmap& image, State state = State::Normal);
  QString title(State state) const;
  QColor titleColor(State state) const;
  QPixmap image(State state) const;
  QPixmap backgroundImage(State state) const;

  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  // The state the button shows now.
  State state() const;

  QString currentTitle() const { return title(state()); }
  QPixmap currentImage() const { return image(state()); }
  QPixmap currentBackgroundImage() const { return backgroundImage(state()); }

  // Where the image is drawn, in the button's coordinates.
  QRect imageRect() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  template <class T>
  T valueFor(const std::map<State, T>& values, State state) const;
  void refreshText();

  std::map<State, QString> titles_;
  std::map<State, QColor> titleColors_;
  std::map<State, QPixmap> images_;
  std::map<State, QPixmap> backgrounds_;
  bool selected_ = false;
};

}  // namespace platform::ui
