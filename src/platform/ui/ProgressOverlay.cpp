/*
 * Keeps one overlay in a static slot and moves it onto whichever window is key, or else active, on
 * every show call. Each show funnels into present, which stops the timer, records kind, mask and
 * text, switches the spinner, ring and mark, covers the parent and lays out the box. Success and
 * error then arm a single-shot timer whose length grows with the text, while dismiss stops the
 * timer and hides. The overlay paints the mask and box background itself, and its children draw
 * the icon and text.
 */
#include "platform/ui/ProgressOverlay.h"

#include "platform/Dispatch.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/CircleChart.h"
#include "platform/ui/TextLines.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace platform::ui {

namespace {

constexpr int kBoxMinimumSide = 100;
constexpr int kBoxMaximumWidth = 240;
constexpr int kBoxPadding = 14;
constexpr int kMarkSide = 28;

// A QPointer, so the slot reads null once the overlay's window deletes it, and the next show
// builds a new one.
QPointer<ProgressOverlay>& overlaySlot() {
  static QPointer<ProgressOverlay> overlay;
  return overlay;
}

// A tick or a cross drawn in white.
class Mark : public QWidget {
 public:
  using QWidget::QWidget;
  bool success = true;

 protected:
  // Both marks are drawn in the rect inset by 4. The tick runs from the left middle down to 38%
  // across, then up to near the top right.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
    if (success) {
      QPainterPath tick;
      tick.moveTo(r.left(), r.center().y());
      tick.lineTo(r.left() + r.width() * 0.38, r.bottom() - r.height() * 0.15);
      tick.lineTo(r.right(), r.top() + r.height() * 0.15);
      painter.drawPath(tick);
    } else {
      painter.drawLine(r.topLeft(), r.bottomRight());
      painter.drawLine(r.topRight(), r.bottomLeft());
    }
  }
};

}  // namespace

ProgressOverlay::ProgressOverlay(QWidget* window)
    : QWidget(window),
      box_(new QWidget(this)),
      statusLabel_(new QLabel(box_)),
      spinner_(new ActivityIndicator(box_)),
      ring_(new CircleChart(box_)),
      mark_(new Mark(box_)) {
  setObjectName("progressOverlay");
  box_->setObjectName("progressOverlayBox");
  statusLabel_->setObjectName("progressOverlayStatus");
  statusLabel_->setAlignment(Qt::AlignCenter);
  statusLabel_->setStyleSheet("color: white; font-size: 15px; background: transparent;");
  spinner_->resize(kMarkSide, kMarkSide);
  ring_->resize(kMarkSide, kMarkSide);
  ring_->setLineWidth(2.0);
  mark_->resize(kMarkSide, kMarkSide);
  dismissTimer_.setSingleShot(true);
  connect(&dismissTimer_, &QTimer::timeout, this, [this] { hide(); });
  // The overlay starts hidden until the first present.
  QWidget::hide();
}

ProgressOverlay& ProgressOverlay::forKeyWindow() {
  assertMainThread("ProgressOverlay");
  QWidget* window = Window::keyWindow();
  // Window may still be null here, in which case the overlay has no parent and present skips
  // sizing it.
  if (window == nullptr) window = QApplication::activeWindow();
  auto& overlay = overlaySlot();
  if (overlay == nullptr) {
    overlay = new ProgressOverlay(window);
  } else if (overlay->parentWidget() != window) {
    overlay->setParent(window);
  }
  return *overlay;
}

ProgressOverlay* ProgressOverlay::current() { return overlaySlot(); }

bool ProgressOverlay::isShowing() { return overlaySlot() != nullptr && overlaySlot()->isVisible(); }

void ProgressOverlay::show(Mask mask) { forKeyWindow().present(Kind::Spinner, {}, mask); }

void ProgressOverlay::showStatus(const QString& status, Mask mask) {
  forKeyWindow().present(Kind::Spinner, status, mask);
}

void ProgressOverlay::showProgress(double fraction, const QString& status, Mask mask) {
  ProgressOverlay& overlay = forKeyWindow();
  // The fraction is clamped, so 1.3 shows a full ring and -0.2 an empty one.
  overlay.ring_->setCurrent(std::clamp(fraction, 0.0, 1.0));
  overlay.present(Kind::Progress, status, mask);
}

void ProgressOverlay::showSuccess(const QString& status) {
  ProgressOverlay& overlay = forKeyWindow();
  overlay.present(Kind::Success, status, Mask::None);
  // The timer is started after present because present stops it.
  overlay.dismissTimer_.start(displayDuration(status));
}

void ProgressOverlay::showError(const QString& status) {
  ProgressOverlay& overlay = forKeyWindow();
  overlay.present(Kind::Error, status, Mask::None);
  overlay.dismissTimer_.start(displayDuration(status));
}

void ProgressOverlay::dismiss() {
  assertMainThread("ProgressOverlay::dismiss");
  if (ProgressOverlay* overlay = overlaySlot()) {
    overlay->dismissTimer_.stop();
    overlay->hide();
  }
}

void ProgressOverlay::dismissAfter(std::chrono::milliseconds delay) {
  // This does nothing when the overlay was never made or is already hidden.
  if (ProgressOverlay* overlay = overlaySlot(); overlay != nullptr && overlay->isVisible()) {
    overlay->dismissTimer_.start(delay);
  }
}

std::chrono::milliseconds ProgressOverlay::displayDuration(const QString& status) {
  // Long enough to read: half a second plus 60 ms a character, 1.5 to 5 s.
  const auto reading = std::chrono::milliseconds(500 + 60 * status.size());
  return std::clamp(reading, std::chrono::milliseconds(1500), std::chrono::milliseconds(5000));
}

QString ProgressOverlay::status() const { return status_; }

double ProgressOverlay::progress() const { return ring_->current(); }

void ProgressOverlay::present(Kind kind, const QString& status, Mask mask) {
  // A new state cancels any pending auto-dismiss left by an earlier success or error.
  dismissTimer_.stop();
  kind_ = kind;
  mask_ = mask;
  // Without a mask the overlay lets mouse events through to the screen beneath; with the black
  // mask it catches them.
  setAttribute(Qt::WA_TransparentForMouseEvents, mask == Mask::None);
  status_ = status;
  // Screen readers read the text as one, not as the lines it is shown in.
  statusLabel_->setAccessibleName(status);
  statusLabel_->setVisible(!status.isEmpty());
  spinner_->stopAnimating();
  ring_->setVisible(kind == Kind::Progress);
  mark_->setVisible(kind == Kind::Success || kind == Kind::Error);
  // mark_ is held as a plain QWidget, but the constructor always makes it a Mark.
  static_cast<Mark*>(mark_)->success = kind == Kind::Success;
  if (kind == Kind::Spinner) spinner_->startAnimating();
  // Covering the whole parent lets the mask fill the window and the box be centred in it.
  if (parentWidget() != nullptr) setGeometry(parentWidget()->rect());
  layoutBox();
  // The call is qualified because the class's static show hides QWidget::show.
  QWidget::show();
  raise();
  update();
}

void ProgressOverlay::layoutBox() {
  // Text wraps at the largest box width less its padding: 240 - 28 = 212.
  const int textWidth = kBoxMaximumWidth - 2 * kBoxPadding;
  QSize textSize;
  statusLabel_->ensurePolished();
  const QStringList lines = breakLines(status_, statusLabel_->font(), textWidth);
  statusLabel_->setText(lines.join(QLatin1Char('\n')));
  // With no text, textSize stays empty, so the label gets zero size and no gap is reserved under
  // the icon.
  if (!lines.isEmpty()) {
    const QFontMetrics metrics = statusLabel_->fontMetrics();
    int widest = 0;
    for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
    textSize = QSize(widest + 1, metrics.lineSpacing() * static_cast<int>(lines.size()));
  }
  // Text 150 wide gives a 178-wide box; text 40 wide gives the 100 minimum. One 18-pixel line
  // gives content 28 + 8 + 18 = 54 high and a box of max(100, 82) = 100.
  const int boxWidth = std::max(kBoxMinimumSide, textSize.width() + 2 * kBoxPadding);
  const int contentHeight = kMarkSide + (textSize.isEmpty() ? 0 : 8 + textSize.height());
  const int boxHeight = std::max(kBoxMinimumSide, contentHeight + 2 * kBoxPadding);
  box_->setGeometry((width() - boxWidth) / 2, (height() - boxHeight) / 2, boxWidth, boxHeight);
  // The content is centred vertically in the box; for the example above, (100 - 54) / 2 = 23.
  const int top = (boxHeight - contentHeight) / 2;
  // The spinner, ring and mark share one spot; present leaves at most one of the spinner or ring
  // running or shown besides the mark.
  for (QWidget* icon : {static_cast<QWidget*>(spinner_), static_cast<QWidget*>(ring_), mark_}) {
    icon->move((boxWidth - kMarkSide) / 2, top);
  }
  statusLabel_->setGeometry((boxWidth - textSize.width()) / 2, top + kMarkSide + 8, textSize.width(),
                            textSize.height());
}

void ProgressOverlay::resizeEvent(QResizeEvent*) { layoutBox(); }

void ProgressOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (mask_ == Mask::Black) painter.fillRect(rect(), QColor(0, 0, 0, 128));
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 204));
  // The box background is painted here by the overlay, at box_'s geometry, over the mask.
  painter.drawRoundedRect(box_->geometry(), 14, 14);
}

}  // namespace platform::ui
