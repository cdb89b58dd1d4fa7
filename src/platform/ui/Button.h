#pragma once

#include "platform/ui/ImageView.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QPixmap>

#include <map>

namespace platform::ui {

// A button with a title, an image and a background image for each of its
// states; a state without its own value shows the normal one. The image sits
// left of the title (or right of it, or above it), the two centred together;
// the background fills the button. Rounded corners clip all of it, and the
// border is drawn over it. The press fires clicked() on release inside.
class Button : public QAbstractButton {
  Q_OBJECT
 public:
  enum class State { Normal, Highlighted, Selected, SelectedHighlighted, Disabled };
  enum class ImagePlacement { BeforeTitle, AfterTitle, AboveTitle };

  explicit Button(QWidget* parent = nullptr);

  void setTitle(const QString& title, State state = State::Normal);
  void setTitleColor(const QColor& color, State state = State::Normal);
  void setImage(const QPixmap& image, State state = State::Normal);
  void setBackgroundImage(const QPixmap& image, State state = State::Normal);
  QString title(State state) const;
  QColor titleColor(State state) const;
  QPixmap image(State state) const;
  QPixmap backgroundImage(State state) const;

  void setImagePlacement(ImagePlacement placement, int spacing = 0);
  // Moves the image from its place, as the phone's image edge insets do.
  void setImageOffset(QPoint offset);
  // The image covers the whole button, aspect-fill, and the title is not drawn.
  void setImageFillsButton(bool fills);
  void setCornerRadius(double radius);
  void setBorder(const QColor& color, double width);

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
  // Where the title is drawn, given where the image is.
  QRect titleRect(const QRect& imageArea) const;

  std::map<State, QString> titles_;
  std::map<State, QColor> titleColors_;
  std::map<State, QPixmap> images_;
  std::map<State, QPixmap> backgrounds_;
  // Both are drawn at the size they were last scaled to, untransformed.
  ScaledPixmapCache drawnImage_;
  ScaledPixmapCache drawnBackground_;
  bool selected_ = false;
  ImagePlacement placement_ = ImagePlacement::BeforeTitle;
  int imageSpacing_ = 0;
  QPoint imageOffset_;
  bool imageFills_ = false;
  double cornerRadius_ = 0;
  QColor borderColor_;
  double borderWidth_ = 0;
};

}  // namespace platform::ui
