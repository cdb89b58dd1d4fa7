/*
 * Builds the profile form: a round portrait button, a nickname row holding an icon and a line
 * edit, and two gender toggle buttons. The constructor styles the children, wires their clicks and
 * lays them out once, and each resize lays them out again, with every size derived from the
 * current width. Portrait clicks go to the delegate. Gender clicks go through setGender, which
 * keeps gender_ and the two buttons' selected states in step. setPortraitImage stores the picked
 * image and turns the button into a full-size picture.
 */
#include "social/QVUserEditView.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "screens/QVImages.h"
#include "screens/QVStyle.h"
#include "social/QVSocialStyle.h"

#include <QLineEdit>

using platform::ui::Button;
using namespace QVSocialStyle;

namespace {

// Vertical layout in pixels: the portrait's top edge sits 101 below the form's top, and the other
// constants are the gaps between the parts that follow it.
constexpr int kPortraitTop = 101;
constexpr int kPortraitToRow = 26;
constexpr int kRowToGender = 12;
constexpr int kGenderSpacing = 12;
constexpr int kEditSideMargin = 16;
constexpr int kImageTitleSpacing = 6;

// The selected look is set for both Selected and SelectedHighlighted, so pressing an already
// selected button keeps the white title, the selected image and the accent background.
Button* makeGenderButton(const QString& objectName, const QString& title, const QString& image,
                         const QString& selectedImage, QWidget* parent) {
  auto* button = new Button(parent);
  button->setObjectName(objectName);
  button->setFont(QVStyle::font(16));
  button->setTitle(title);
  button->setTitleColor(kLightGrayColor);
  button->setTitleColor(Qt::white, Button::State::Selected);
  button->setTitleColor(Qt::white, Button::State::SelectedHighlighted);
  button->setImage(QVImages::named(image));
  button->setImage(QVImages::named(selectedImage), Button::State::Selected);
  button->setImage(QVImages::named(selectedImage), Button::State::SelectedHighlighted);
  button->setBackgroundImage(platform::ui::solidColorImage(Qt::white));
  button->setBackgroundImage(platform::ui::solidColorImage(QVStyle::kAccentColor), Button::State::Selected);
  button->setBackgroundImage(platform::ui::solidColorImage(QVStyle::kAccentColor),
                             Button::State::SelectedHighlighted);
  button->setCornerRadius(6);
  button->setBorder(kLightGrayColor, 0.5);
  return button;
}

}  // namespace

// The nickname icon and text field take nicknameContentView_ as their parent; this works because
// that member is declared, and so initialized, before them.
QVUserEditView::QVUserEditView(QWidget* parent)
    : QWidget(parent),
      uploadPortraitButton_(new Button(this)),
      nicknameContentView_(makeFormRow(QStringLiteral("nicknameContentView"), this)),
      nicknameImageView_(new platform::ui::ImageView(QVImages::named(QStringLiteral("login_icon_user")),
                                                     nicknameContentView_)),
      nicknameTextField_(new QLineEdit(nicknameContentView_)),
      manButton_(makeGenderButton(QStringLiteral("manButton"), QStringLiteral("男"),
                                  QStringLiteral("login_icon_man_nor"), QStringLiteral("login_icon_man_hig"),
                                  this)),
      womanButton_(makeGenderButton(QStringLiteral("womanButton"), QStringLiteral("女"),
                                    QStringLiteral("login_icon_woman_nor"),
                                    QStringLiteral("login_icon_woman_hig"), this)) {
  uploadPortraitButton_->setObjectName(QStringLiteral("uploadPortraitButton"));
  uploadPortraitButton_->setFont(QVStyle::font(16));
  uploadPortraitButton_->setTitle(QStringLiteral("上传头像"));
  // Keeps saying what it does once the picked portrait replaces its title.
  uploadPortraitButton_->setAccessibleName(QStringLiteral("上传头像"));
  uploadPortraitButton_->setTitleColor(kLightGrayColor);
  uploadPortraitButton_->setImage(QVImages::named(QStringLiteral("login_icon_photo")));
  uploadPortraitButton_->setImagePlacement(Button::ImagePlacement::AboveTitle, kImageTitleSpacing);
  uploadPortraitButton_->setBackgroundImage(platform::ui::solidColorImage(Qt::white));
  uploadPortraitButton_->setBorder(kLightGrayColor, 0.5);

  // Gives the icon its natural size, which layOut reads to centre it in the row.
  nicknameImageView_->sizeToFit();
  nicknameTextField_->setObjectName(QStringLiteral("nicknameTextField"));
  nicknameTextField_->setFrame(false);
  nicknameTextField_->setFont(QVStyle::font(16));
  nicknameTextField_->setPlaceholderText(QStringLiteral("填写昵称"));
  nicknameTextField_->setAccessibleName(QStringLiteral("填写昵称"));
  nicknameTextField_->setStyleSheet(formFieldStyle());

  // With no delegate the click is dropped.
  connect(uploadPortraitButton_, &Button::clicked, this, [this] {
    if (delegate_ != nullptr) delegate_->uploadPortraitButtonClick(*this);
  });
  connect(manButton_, &Button::clicked, this, &QVUserEditView::manButtonClick);
  connect(womanButton_, &Button::clicked, this, &QVUserEditView::womanButtonClick);
  // First layout at the construction size; resizeEvent repeats it at every later size.
  layOut();
}

void QVUserEditView::setPortraitImage(const QImage& image) {
  // A null image keeps the previous portrait and portraitImage_ unchanged.
  if (image.isNull()) return;
  portraitImage_ = image;
  uploadPortraitButton_->setImage(QPixmap::fromImage(image));
  // Clearing the title and letting the image fill the button makes the picture cover the whole
  // circle; the accessible name set in the constructor still describes the button.
  uploadPortraitButton_->setTitle(QString());
  uploadPortraitButton_->setImageFillsButton(true);
}

// The value is stored as given, so anything other than GenderMan or GenderWoman, 0 included,
// leaves both buttons deselected.
void QVUserEditView::setGender(quint64 gender) {
  gender_ = gender;
  manButton_->setSelected(gender == GenderMan);
  womanButton_->setSelected(gender == GenderWoman);
}

// Reads the field's live text, so it reflects edits that have not been confirmed in any way.
QString QVUserEditView::nickname() const { return nicknameTextField_->text(); }

void QVUserEditView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
}

// Sizes scale from a 750-wide design; at w = 375 the portrait is 100 square, at x 137.5 and y 101.
void QVUserEditView::layOut() {
  const double w = width();
  const double side = w * 200 / 750;
  const QRectF portrait((w - side) / 2, kPortraitTop, side, side);
  uploadPortraitButton_->setGeometry(portrait.toRect());
  // Half the rounded width as the corner radius makes the button a circle.
  uploadPortraitButton_->setCornerRadius(portrait.toRect().width() / 2.0);

  // At w = 375, rowWidth = 343 and h = 44; the row starts 26 below the portrait's bottom edge at
  // 201, so at y 227.
  const double rowWidth = w - 2 * kEditSideMargin;
  const double h = rowWidth * 44 / 343;
  const QRectF row((w - rowWidth) / 2, portrait.bottom() + kPortraitToRow, rowWidth, h);
  nicknameContentView_->setGeometry(row.toRect());
  QRectF icon(QPointF(), QSizeF(nicknameImageView_->size()));
  // Centred in row coordinates at x = w * 110 / 750 / 2, which is 27.5 at w = 375, and halfway
  // down the row.
  icon.moveCenter(QPointF(w * 110 / 750 / 2, h / 2));
  nicknameImageView_->setGeometry(icon.toRect());
  // The text field starts as far past the icon's right edge as the icon stands from the row's left
  // edge, and it keeps that same margin on its right side.
  const double fieldLeft = icon.right() + icon.left();
  nicknameTextField_->setGeometry(QRectF(fieldLeft, 0, rowWidth - fieldLeft - icon.left(), h).toRect());

  // At rowWidth 343 each button is 165.5 wide, and the woman button is shifted right by 177.5.
  const double buttonWidth = (rowWidth - kGenderSpacing) / 2;
  const QRectF man(row.left(), row.bottom() + kRowToGender, buttonWidth, h);
  manButton_->setGeometry(man.toRect());
  womanButton_->setGeometry(man.translated(buttonWidth + kGenderSpacing, 0).toRect());
  // The gender marks stand as far from their buttons' left edges as the
  // nickname mark from its row's.
  const QSize imageSize = manButton_->image(Button::State::Normal).deviceIndependentSize().toSize();
  const int titleWidth =
      manButton_->fontMetrics().horizontalAdvance(manButton_->title(Button::State::Normal));
  // free is the space on each side of the centred image-and-title group; for example, with
  // buttonWidth 165.5, a 20-wide image and a 16-wide title it is 64.75, and with icon.left at 17.5
  // the offset comes to qRound(-47.25) = -47.
  const double free = (buttonWidth - imageSize.width() - titleWidth) / 2;
  const QPoint offset(qRound(icon.left() - free), 0);
  manButton_->setImageOffset(offset);
  womanButton_->setImageOffset(offset);
}
