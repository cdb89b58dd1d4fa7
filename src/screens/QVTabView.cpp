/*
 * Lays out a row of fixed-width tab buttons on a content widget inside a scroll area whose bars
 * are hidden. offsetTarget_ records the offset the strip rests at or is animating to. Setting up
 * tabs rebuilds the buttons, and every resize re-centres them and pulls the offset back into
 * range. A press, from a click or from setSelectedIndex, moves the selection, animates the scroll
 * so a neighbour shows, and then tells the delegate. Wheel events on the viewport are caught by
 * the event filter and scroll the strip at once.
 */
#include "screens/QVTabView.h"

#include "platform/Dispatch.h"
#include "platform/ui/Pace.h"
#include "screens/QVStyle.h"
#include "screens/QVTabButton.h"

#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace {
// Scroll animation length before platform::ui::pacedMilliseconds adjusts it.
constexpr int kScrollMilliseconds = 300;
}

QVTabView::QVTabView(const QRect& frame, QWidget* parent)
    : QWidget(parent), textColor_(Qt::lightGray), selectedTextColor_(QVStyle::kAccentColor) {
  setGeometry(frame);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  setPalette(colours);

  scrollView_ = new QScrollArea(this);
  scrollView_->setObjectName(QStringLiteral("tabScrollView"));
  scrollView_->setGeometry(rect());
  scrollView_->setFrameShape(QFrame::NoFrame);
  scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Made without a parent; setWidget makes the scroll area its owner.
  content_ = new QWidget;
  content_->resize(size());
  scrollView_->setWidget(content_);
  // Wheel events arrive at the viewport rather than at this widget, so they are filtered there.
  scrollView_->viewport()->installEventFilter(this);
}

void QVTabView::setUpWithTabs(const QStringList& tabs) {
  // The old buttons are deleted before the new ones are made; every new button starts unselected
  // because setTitle clears its selection.
  qDeleteAll(buttons_);
  buttons_.clear();
  tabs_ = tabs;

  const int count = static_cast<int>(tabs.size());
  for (int index = 0; index < count; ++index) {
    auto* button = new QVTabButton(QRect(0, 0, kTabWidth, height()), content_);
    button->setObjectName(QStringLiteral("tab%1").arg(index));
    button->setProperty("tag", index);
    button->setTextColor(textColor_);
    button->setSelectedTextColor(selectedTextColor_);
    button->setTitle(tabs.at(index));
    button->show();
    // The button itself is captured, not its index, and tabBtnPressed looks its index up again.
    connect(button, &QAbstractButton::clicked, this, [this, button] { tabBtnPressed(button); });
    buttons_ << button;
  }
  layOutTabs();
}

// The strip is often made before its holder has its final width (a table
// gives its header the table's width), so the tabs follow every resize.
void QVTabView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOutTabs();
}

void QVTabView::layOutTabs() {
  scrollView_->setGeometry(rect());
  const int count = static_cast<int>(buttons_.size());
  // For example, at width 320 with 3 tabs, start is (320−240)/2 = 40 and the content is 320 wide,
  // so nothing scrolls; with 5 tabs, start is 0 and the content is 400 wide, giving 80 of scroll.
  const int start = std::max(0, (width() - kTabWidth * count) / 2);
  // Tabs that fit are centred and nothing scrolls; otherwise the content is exactly the tabs.
  content_->resize(std::max(width(), kTabWidth * count), height());
  for (int index = 0; index < count; ++index) {
    buttons_.at(index)->setGeometry(start + kTabWidth * index, 0, kTabWidth, height());
  }
  QScrollBar* bar = scrollView_->horizontalScrollBar();
  // A shrinking scroll range pulls both the target and the current offset back inside it; for
  // example, from a target of 80, widening the strip to 400 leaves a limit of 0, so both become 0.
  offsetTarget_ = std::min(offsetTarget_, std::max(0, content_->width() - width()));
  if (bar->value() > offsetTarget_) bar->setValue(offsetTarget_);
}

// A wheel or a sideways swipe on the strip scrolls it, as a finger would; a
// strip that does not scroll leaves the wheel to its holder.
bool QVTabView::eventFilter(QObject* watched, QEvent* event) {
  if (watched != scrollView_->viewport() || event->type() != QEvent::Wheel) {
    return QWidget::eventFilter(watched, event);
  }
  auto* wheel = static_cast<QWheelEvent*>(event);
  QPoint delta = wheel->pixelDelta();
  // Without pixel deltas, the angle comes in eighths of a degree, 120 per notch, so one notch
  // moves one tab width (80).
  if (delta.isNull()) delta = wheel->angleDelta() * kTabWidth / 120;
  // The larger axis wins, so an ordinary vertical wheel scrolls the strip sideways as well.
  const int along = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
  const int limit = std::max(0, content_->width() - width());
  // Returning true keeps the scroll area from acting on the event, and ignore marks it unused so
  // it goes on to the holder.
  if (along == 0 || limit == 0) {
    wheel->ignore();
    return true;
  }
  QScrollBar* bar = scrollView_->horizontalScrollBar();
  // A positive delta moves toward the start; for example, value 40, along −120 and limit 80 give
  // clamp(160, 0, 80) = 80.
  offsetTarget_ = std::clamp(bar->value() - along, 0, limit);
  bar->setValue(offsetTarget_);
  wheel->accept();
  return true;
}

void QVTabView::setTitle(const QString& title, int index) {
  if (index < 0 || index >= buttons_.size()) return;
  QVTabButton* button = buttons_.at(index);
  // The retitle is handed to platform::onMainThreadWhileAlive with a QPointer to the button; there
  // the selection is read and restored around setTitle, which would clear it.
  platform::onMainThreadWhileAlive(QPointer<QVTabButton>(button), [title](QVTabButton& target) {
    const bool selected = target.isSelected();
    target.setTitle(title);
    target.setSelected(selected);
  });
}

void QVTabView::setSelectedIndex(int index) {
  if (index < 0 || index >= buttons_.size()) return;
  selectedTabIndex_ = index;
  // Runs the press path, so an index that is already selected causes no scroll and no delegate
  // call.
  tabBtnPressed(buttons_.at(index));
}

void QVTabView::setDelegate(QVTabViewDelegate* delegate) {
  delegate_ = delegate;
  // A delegate that is also a QObject is watched through a QPointer; any other delegate is kept as
  // a plain pointer.
  delegateObject_ = dynamic_cast<QObject*>(delegate);
  delegateIsObject_ = delegateObject_ != nullptr;
}

void QVTabView::tabBtnPressed(QVTabButton* button) {
  // Pressing the selected tab again neither scrolls nor notifies the delegate.
  if (button->isSelected()) return;
  for (QVTabButton* other : buttons_) other->setSelected(false);
  button->setSelected(true);
  const int index = static_cast<int>(buttons_.indexOf(button));
  selectedTabIndex_ = index;

  // Scroll so that a neighbour of the pressed tab shows as well.
  const int left = button->x();
  const int right = left + button->width();
  const int offset = scrollView_->horizontalScrollBar()->value();
  int target = 0;
  // A tab cut off on the left scrolls so the previous tab shows as well. Otherwise the next tab's
  // right edge is lined up with the strip's right edge; for example, at width 320, tab 3 at
  // 240–320 with a next tab gives 400−320 = 80, and a negative result scrolls to 0.
  if (left < offset) {
    target = index > 0 ? left - kTabWidth : left;
  } else {
    const bool hasNext = index + 1 < buttons_.size();
    target = (hasNext ? right + kTabWidth : right) - width();
  }
  scrollTo(std::max(0, target));

  // A QObject delegate whose QPointer has gone null is not called.
  const bool delegateGone = delegateIsObject_ && delegateObject_ == nullptr;
  if (delegate_ != nullptr && !delegateGone) delegate_->tabViewDidSelectAtIndex(this, index);
}

void QVTabView::scrollTo(int offset) {
  QScrollBar* bar = scrollView_->horizontalScrollBar();
  // Clamped to the scroll range first; the animation starts from the bar's current value and
  // deletes itself when it stops.
  offsetTarget_ = std::min(offset, std::max(0, content_->width() - width()));
  auto* animation = new QPropertyAnimation(bar, "value", this);
  animation->setDuration(platform::ui::pacedMilliseconds(kScrollMilliseconds));
  animation->setEndValue(offsetTarget_);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}
