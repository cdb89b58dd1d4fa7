#include "creation/QVTuneListFirstShowView.h"

#include "creation/QVCreationImages.h"
#include "platform/ui/ImageView.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

QVTuneListFirstShowView::QVTuneListFirstShowView(QWidget* parent)
    : QWidget(parent),
      tipImageView_(new platform::ui::ImageView(creationImage(QStringLiteral("tune_tip")), this)) {
  setObjectName(QStringLiteral("tuneListFirstShowView"));
  tipImageView_->setObjectName(QStringLiteral("tipImageView"));
  tipImageView_->setContentMode(platform::ui::ContentMode::AspectFill);
  tipImageView_->setGeometry(100, -12, 172, 105);
}

void QVTuneListFirstShowView::mouseReleaseEvent(QMouseEvent* /*event*/) { hideTip(); }

void QVTuneListFirstShowView::hideTip() {
  if (hiding_) return;
  hiding_ = true;
  auto* effect = new QGraphicsOpacityEffect(this);
  setGraphicsEffect(effect);
  auto* fade = new QPropertyAnimation(effect, "opacity", this);
  fade->setDuration(250);
  fade->setStartValue(1.0);
  fade->setEndValue(0.0);
  connect(fade, &QPropertyAnimation::finished, this, &QObject::deleteLater);
  fade->start();
}
