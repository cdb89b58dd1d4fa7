/*
 * Builds and drives one bullet widget. The constructor places the round avatar button and the
 * label. setUpWithBullet fills them and sizes the view to its text, flyTo animates the x position,
 * and paintEvent draws the translucent backing strip from a cached pixmap. Each flight is parented
 * to the view and deletes itself when stopped, so flight_ goes null once it ends.
 */
#include "listening/QVBulletView.h"

#include "listening/QVBulletModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "screens/QVImageLoading.h"
#include "screens/QVStyle.h"
#include "screens/Routes.h"
#include "songgrid/QVBrowseStyle.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr int kAvatarInset = 2;
constexpr int kAvatarSide = 24;
constexpr int kLabelLeft = 30;
constexpr int kTrailingSpace = 8;
constexpr int kFontSize = 14;
const QColor kStripColor(0, 0, 0, 128);

}  // namespace

QVBulletView::QVBulletView(QWidget* parent)
    : QWidget(parent),
      avatarBtn_(new platform::ui::Button(this)),
      bulletLabel_(QVBrowseStyle::makeLabel(this, kFontSize, Qt::white)) {
  setAttribute(Qt::WA_TranslucentBackground);
  // The width stays 0 until setUpWithBullet measures the text.
  resize(0, kHeight);
  avatarBtn_->setObjectName(QStringLiteral("avatarBtn"));
  avatarBtn_->setGeometry(kAvatarInset, kAvatarInset, kAvatarSide, kAvatarSide);
  avatarBtn_->setCornerRadius(kAvatarSide / 2.0);
  connect(avatarBtn_, &QAbstractButton::clicked, this, [this] { avatarBtnPressed(); });
  bulletLabel_->setObjectName(QStringLiteral("bulletLabel"));
  bulletLabel_->setAlignment(Qt::AlignCenter);
}

void QVBulletView::setUpWithBullet(std::shared_ptr<QVBulletModel> bullet) {
  bullet_ = std::move(bullet);
  qv_setBackgroundImageWithFile(avatarBtn_, bullet_ && bullet_->owner ? bullet_->owner->avatar : nullptr);
  const QString text = bullet_ ? bullet_->content.value_or(QString()) : QString();
  bulletLabel_->setText(text);
  // The advance, not the ink's bounds: a trailing "！" has blank width the centred label needs.
  const int textWidth =
      static_cast<int>(std::ceil(QFontMetricsF(bulletLabel_->font()).horizontalAdvance(text)));
  bulletLabel_->setGeometry(kLabelLeft, 0, textWidth, kHeight);
  // For example, a text 100 wide gives a view 30 + 100 + 8 = 138 wide, with the label starting
  // just right of the 24-wide avatar at inset 2.
  resize(kLabelLeft + textWidth + kTrailingSpace, kHeight);
}

void QVBulletView::flyTo(double left) {
  // A new flight replaces the old one, and stopping the old one deletes it because it was started
  // with DeleteWhenStopped.
  if (flight_) flight_->stop();
  auto* flight = new QVariantAnimation(this);
  flight->setStartValue(static_cast<double>(x()));
  flight->setEndValue(left);
  // Seconds become milliseconds, so a duration of 5.5 gives 5500.
  flight->setDuration(static_cast<int>(std::lround(duration_ * 1000)));
  flight->setEasingCurve(QEasingCurve::Linear);
  connect(flight, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { move(static_cast<int>(std::lround(value.toDouble())), y()); });
  // isShowing_ drops only when the flight reaches its end; a stop leaves it true.
  connect(flight, &QVariantAnimation::finished, this, [this] { isShowing_ = false; });
  flight_ = flight;
  isShowing_ = true;
  flight->start(QAbstractAnimation::DeleteWhenStopped);
}

void QVBulletView::pauseLayer() {
  // Only a running flight is paused, so a repeated pause, or a pause before any launch, does
  // nothing.
  if (flight_ && flight_->state() == QAbstractAnimation::Running) flight_->pause();
}

void QVBulletView::resumeLayer() {
  if (flight_ && flight_->state() == QAbstractAnimation::Paused) flight_->resume();
}

void QVBulletView::avatarBtnPressed() {
  if (delegate_ == nullptr || !bullet_ || !bullet_->owner) return;
  delegate_->showVCWithRoute(Routes::user(bullet_->owner->_id.value_or(QString())));
}

void QVBulletView::paintEvent(QPaintEvent* /*event*/) {
  const qreal ratio = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * ratio).toSize();
  // An empty view has nothing to draw and would give a null pixmap.
  if (pixels.isEmpty()) return;
  // Drawn once per width: the view is repainted on every step of its flight.
  if (strip_.size() != pixels || strip_.devicePixelRatio() != ratio) {
    // The strip is rebuilt when the size or the screen's pixel ratio changes; for example, a
    // 138×28 view at ratio 2 gets a 276×56 pixmap.
    strip_ = QPixmap(pixels);
    strip_.setDevicePixelRatio(ratio);
    strip_.fill(Qt::transparent);
    QPainter stripPainter(&strip_);
    stripPainter.setRenderHint(QPainter::Antialiasing);
    stripPainter.setPen(Qt::NoPen);
    stripPainter.setBrush(kStripColor);
    // A radius of half the height makes both ends fully round.
    stripPainter.drawRoundedRect(rect(), kHeight / 2.0, kHeight / 2.0);
  }
  QPainter painter(this);
  platform::ui::drawInStrips(painter, QPoint(), strip_);
}
