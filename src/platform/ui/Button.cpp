/*
 * Draws a button from per-state maps of title, title colour, image and background. state() derives
 * the current state from enabled, selected and pressed, and valueFor looks each property up for
 * it, falling back to Normal. imageRect centres the image and title as one group for the chosen
 * placement, and titleRect gives the title the room beside or below the image. paintEvent draws
 * the background, the image, the title and then the border. refreshText keeps QAbstractButton's
 * text in step whenever pressing, selection, enabling or a title changes the shown title.
 */
#include "platform/ui/Button.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include "platform/ui/ImageView.h"

#include <algorithm>

namespace platform::ui {

Button::Button(QWidget* parent) : QAbstractButton(parent) {
  // Every state without its own colour falls back on this, so titles draw white by default.
  titleColors_[State::Normal] = Qt::white;
  // Pressing and releasing move between the plain and highlighted states, which can change the
  // title and its colour.
  connect(this, &QAbstractButton::pressed, this, [this] { refreshText(); });
  connect(this, &QAbstractButton::released, this, [this] { refreshText(); });
}

template <class T>
T Button::valueFor(const std::map<State, T>& values, State state) const {
  // Returning a pointer tells a missing entry apart from one that was set on purpose, so an empty
  // title stored for a state stays empty instead of falling back.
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
  // With no entry for the state or for Normal, this gives an empty string, an invalid colour or a
  // null pixmap.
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
  // The image's size feeds sizeHint; a background changes only the drawing.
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

void Button::setImagePlacement(ImagePlacement placement, int spacing) {
  placement_ = placement;
  imageSpacing_ = spacing;
  updateGeometry();
  update();
}

void Button::setImageOffset(QPoint offset) {
  imageOffset_ = offset;
  update();
}

void Button::setImageFillsButton(bool fills) {
  imageFills_ = fills;
  update();
}

void Button::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  update();
}

void Button::setBorder(const QColor& color, double width) {
  borderColor_ = color;
  borderWidth_ = width;
  update();
}

void Button::setSelected(bool selected) {
  selected_ = selected;
  refreshText();
}

Button::State Button::state() const {
  if (!isEnabled()) return State::Disabled;
  // Disabled outranks both selection and pressing; a pressed selected button is
  // SelectedHighlighted.
  if (selected_) return isDown() ? State::SelectedHighlighted : State::Selected;
  return isDown() ? State::Highlighted : State::Normal;
}

// The QAbstractButton text follows the shown title, so tests and
// accessibility read what the user sees.
void Button::refreshText() {
  const QString shown = currentTitle();
  // Comparing first leaves the text alone when a change of state keeps the same title.
  if (text() != shown) setText(shown);
  update();
}

void Button::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  // Enabling or disabling switches to or from State::Disabled, whose title may differ.
  if (event->type() == QEvent::EnabledChange) refreshText();
}

QRect Button::imageRect() const {
  const QPixmap shownImage = currentImage();
  if (shownImage.isNull()) return {};
  // Device-independent size lets a high-density pixmap take the same room as a plain one: 64x64
  // pixels at ratio 2 lay out as 32x32.
  const QSize imageSize = shownImage.deviceIndependentSize().toSize();
  if (imageFills_)
    return platform::ui::imageRect(QSizeF(imageSize), QRectF(rect()), ContentMode::AspectFill).toRect();
  const QString shownTitle = currentTitle();
  const int titleWidth = shownTitle.isEmpty() ? 0 : fontMetrics().horizontalAdvance(shownTitle);
  // Without a title there is no gap, so a lone image is centred exactly.
  const int spacing = shownTitle.isEmpty() ? 0 : imageSpacing_;
  QRect area;
  if (placement_ == ImagePlacement::AboveTitle) {
    const int titleHeight = shownTitle.isEmpty() ? 0 : fontMetrics().height();
    const int total = imageSize.height() + spacing + titleHeight;
    // For a 100x80 button, a 32x32 image, spacing 4 and a title 16 high: total = 52, and the image
    // sits at ((100 - 32) / 2, (80 - 52) / 2) = (34, 14).
    area = {(width() - imageSize.width()) / 2, (height() - total) / 2, imageSize.width(), imageSize.height()};
  } else {
    const int total = imageSize.width() + spacing + titleWidth;
    const int groupLeft = (width() - total) / 2;
    // The group is centred as a whole; AfterTitle pushes the image past the title and gap,
    // BeforeTitle leaves it at the group's left.
    const int left = placement_ == ImagePlacement::AfterTitle ? groupLeft + titleWidth + spacing : groupLeft;
    area = {left, (height() - imageSize.height()) / 2, imageSize.width(), imageSize.height()};
  }
  return area.translated(imageOffset_);
}

QRect Button::titleRect(const QRect& imageArea) const {
  if (imageArea.isNull()) return rect();
  switch (placement_) {
    case ImagePlacement::AboveTitle:
      // Taking the offset back out keeps the title where the unmoved image would have put it.
      return {0, imageArea.bottom() + 1 + imageSpacing_ - imageOffset_.y(), width(), fontMetrics().height()};
    case ImagePlacement::AfterTitle: {
      const int right = imageArea.left() - imageSpacing_ - imageOffset_.x();
      return {0, 0, right, height()};
    }
    case ImagePlacement::BeforeTitle:
      break;
  }
  // BeforeTitle: the title runs from just past the image and gap to the button's right edge.
  const int left = imageArea.right() + 1 + imageSpacing_ - imageOffset_.x();
  return {left, 0, width() - left, height()};
}

QSize Button::sizeHint() const {
  const QSize imageSize = currentImage().deviceIndependentSize().toSize();
  const int titleWidth = fontMetrics().horizontalAdvance(currentTitle());
  // The gap counts only when both an image and a title exist.
  const int spacing = imageSize.isEmpty() || currentTitle().isEmpty() ? 0 : imageSpacing_;
  if (placement_ == ImagePlacement::AboveTitle)
    return {std::max(imageSize.width(), titleWidth), imageSize.height() + spacing + fontMetrics().height()};
  return {imageSize.width() + spacing + titleWidth, std::max(imageSize.height(), fontMetrics().height())};
}

void Button::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath outline;
  outline.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
  // The rounded path clips the background, image and title only when corners are rounded.
  if (cornerRadius_ > 0) painter.setClipPath(outline);
  const qreal ratio = devicePixelRatioF();
  // The background is scaled to the whole button at the screen's pixel ratio.
  const QPixmap& background = drawnBackground_.scaled(currentBackgroundImage(), size(), ratio);
  if (!background.isNull()) drawInStrips(painter, QPoint(), background);
  const QRect imageArea = imageRect();
  if (!imageArea.isNull())
    painter.drawPixmap(imageArea.topLeft(), drawnImage_.scaled(currentImage(), imageArea.size(), ratio));
  const QString shownTitle = currentTitle();
  // An image that fills the button hides the title entirely.
  if (!shownTitle.isEmpty() && !imageFills_) {
    painter.setFont(font());
    painter.setPen(titleColor(state()));
    const QRect titleArea = titleRect(imageArea);
    Qt::Alignment alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    // Beside an image the title is aligned toward it, since titleRect already starts or ends at
    // the image's side; otherwise it stays centred.
    if (!imageArea.isNull() && placement_ == ImagePlacement::BeforeTitle)
      alignment = Qt::AlignLeft | Qt::AlignVCenter;
    if (!imageArea.isNull() && placement_ == ImagePlacement::AfterTitle)
      alignment = Qt::AlignRight | Qt::AlignVCenter;
    painter.drawText(titleArea, alignment, shownTitle);
  }
  if (borderWidth_ > 0) {
    // The border is drawn unclipped and inset by half its width, so the stroke lies wholly inside
    // the button. Its radius shrinks by the same inset: radius 8 and width 2 give 7.
    painter.setClipping(false);
    painter.setPen(QPen(borderColor_, borderWidth_));
    painter.setBrush(Qt::NoBrush);
    const double inset = borderWidth_ / 2;
    const QRectF edge = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.drawRoundedRect(edge, std::max(0.0, cornerRadius_ - inset), std::max(0.0, cornerRadius_ - inset));
  }
}

}  // namespace platform::ui
