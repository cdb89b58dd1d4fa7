/*
 * Shows a tip picture aspect-filled at a given frame. When a mouse press is released, it fades the
 * whole view out with an opacity effect and then deletes it.
 */
#include "screens/QVFirstTipView.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Pace.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

QVFirstTipView::QVFirstTipView(const QPixmap& tip, const QRect& tipFrame, QWidget* parent)
    : QWidget(parent), tipImageView_(new platform::ui::ImageView(tip, this)) {
  tipImageView_->setObjectName(QStringLiteral("tipImageView"));
  tipImageView_->setContentMode(platform::ui::ContentMode::AspectFill);
  tipImageView_->setGeometry(tipFrame);
}

void QVFirstTipView::mouseReleaseEvent(QMouseEvent* /*event*/) { hideTip(); }

void QVFirstTipView::hideTip() {
  // A second tap during the fade starts no second animation.
  if (hiding_) return;
  hiding_ = true;
  auto* effect = new QGraphicsOpacityEffect(this);
  setGraphicsEffect(effect);
  auto* fade = new QPropertyAnimation(effect, "opacity", this);
  fade->setDuration(platform::ui::pacedMilliseconds(250));
  fade->setStartValue(1.0);
  fade->setEndValue(0.0);
  // The view is deleted only after the fade ends.
  connect(fade, &QPropertyAnimation::finished, this, &QObject::deleteLater);
  fade->start();
}
