#include "platform/ui/Button.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace platform::ui {

Button::Button(QWidget* parent) : QAbstractButton(parent) {
  titleColors_[State::Normal] = Qt::white;
  connect(this, &QAbstractButton::pressed, this, [this] { refreshText(); });
  connect(this, &QAbstractButton::released, this, [this] { refreshText(); });
}

template <class T>
T Button::valueFor(const std::map<State, T>& values, State state) const {
  const auto fallback = [&](State other) -> const T* {
    const auto found = values.find(other);
    return found == values.end() ? nullptr : &found->second;
  };
  if (const T* own = fallback(state)) return *own;
  // Selected and highlighted falls back on selected before normal.
  if (state == State::SelectedHighlighted) {
    if (const T* selected = fallback(State::Selected)) return *selected;
  }
  if (const T* normal = fallback(State::Normal)) return *normal;
  return T();
}

void Button::setTitle(const QString& title, State state) {
  titles_[state] = title;
  refreshText();
}

void Button::setTitleColor(const QColor& color, State state) {
  titleColors_[state] = color;
  update();
}

void Button::setImage(const QPixmap& image, State state) {
  images_[state] = image;
  updateGeometry();
  update();
}

void Button::setBackgroundImage(const QPixmap& image, State state) {
  backgrounds_[state] = image;
  update();
}

QString Button::title(State state) const { return valueFor(titles_, state); }
QColor Button::titleColor(State state) const { return valueFor(titleColors_, state); }
QPixmap Button::image(State state) const { return valueFor(images_, state); }
QPixmap Button::backgroundImage(State state) const { return valueFor(backgrounds_, state); }

void Button::setSelected(bool selected) {
  selected_ = selected;
  refreshText();
}

Button::State Button::state() const {
  if (!isEnabled()) return State::Disabled;
  if (selected_) return isDown() ? State::SelectedHighlighted : State::Selected;
  return isDown() ? State::Highlighted : State::Normal;
}

// The QAbstractButton text follows the shown title, so tests and
// accessibility read what the user sees.
void Button::refreshText() {
  const QString shown = currentTitle();
  if (text() != shown) setText(shown);
  update();
}

void Button::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) refreshText();
}

QRect Button::imageRect() const {
  const QPixmap shownImage = currentImage();
  if (shownImage.isNull()) return {};
  const QSize imageSize = shownImage.deviceIndependentSize().toSize();
  const int titleWidth = currentTitle().isEmpty() ? 0 : fontMetrics().horizontalAdvance(currentTitle());
  const int total = imageSize.width() + titleWidth;
  return {(width() - total) / 2, (height() - imageSize.height()) / 2, imageSize.width(), imageSize.height()};
}

QSize Button::sizeHint() const {
  const QSize imageSize = currentImage().deviceIndependentSize().toSize();
  const int titleWidth = fontMetrics().horizontalAdvance(currentTitle());
  return {imageSize.width() + titleWidth, std::max(imageSize.height(), fontMetrics().height())};
}

void Button::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QPixmap background = currentBackgroundImage();
  if (!background.isNull()) painter.drawPixmap(rect(), background);
  const QRect imageArea = imageRect();
  if (!imageArea.isNull()) painter.drawPixmap(imageArea, currentImage());
  const QString shownTitle = currentTitle();
  if (shownTitle.isEmpty()) return;
  painter.setFont(font());
  painter.setPen(titleColor(state()));
  const int left = imageArea.isNull() ? 0 : imageArea.right() + 1;
  const QRect titleArea = imageArea.isNull() ? rect() : QRect(left, 0, width() - left, height());
  painter.drawText(titleArea, (imageArea.isNull() ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter,
                   shownTitle);
}

}  // namespace platform::ui
