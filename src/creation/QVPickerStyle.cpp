#include "creation/QVPickerStyle.h"

#include "platform/ui/ImageView.h"
#include "screens/QVStyle.h"

#include <QLabel>
#include <QPainterPath>
#include <QRegion>

QLabel* QVPickerStyle::makeLabel(QWidget* parent, int pixelSize, const QColor& color,
                                 const QString& objectName) {
  auto* label = new QLabel(parent);
  label->setObjectName(objectName);
  label->setFont(QVStyle::font(pixelSize));
  // A style sheet, as a palette set here is lost when the table's cells are
  // re-parented.
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
  return label;
}

QVRoundedImageView::QVRoundedImageView(int cornerRadius, QWidget* parent)
    : QWidget(parent), cornerRadius_(cornerRadius), imageView_(new platform::ui::ImageView(this)) {
  imageView_->setContentMode(platform::ui::ContentMode::AspectFill);
}

void QVRoundedImageView::resizeEvent(QResizeEvent* /*event*/) {
  imageView_->setGeometry(rect());
  // The picture is clipped to the rounded corners.
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
  imageView_->setMask(QRegion(path.toFillPolygon().toPolygon()));
}
